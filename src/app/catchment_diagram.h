// The layout of the catchment diagram, without a toolkit: one node per element and one link
// per connectivity field (UpperPlane, UpperChannel1, UpperChannel2, LeftPlane, RightPlane: the
// element named there drains into this one), laid out as a tree that flows from left to right
// into the outlet (the last element of the file) at the right-hand edge. Columns count
// upstream steps from the outlet's column; rows place each element beside the elements that
// drain into it (a receiver sits at the mean row of its contributors).
#pragma once

#include <vector>

#include "data/catchment.h"

namespace orvante {

// Where a contributor enters its receiver.
enum class TInflowSide { Upper, Left, Right };

struct TDiagramNode {
  int ElementNo = 0;
  TElementKind Kind = TElementKind::Plane;
  int Column = 0;       // 0 the leftmost column; the outlet's column is the last
  double Row = 0.0;     // 0 the top row; a receiver may sit between rows
  bool Outlet = false;  // the last element of the file
};

struct TDiagramLink {
  int From = 0;  // node index of the contributor
  int To = 0;    // node index of the element it drains into
  TInflowSide Side = TInflowSide::Upper;
};

struct TCatchmentDiagram {
  std::vector<TDiagramNode> Nodes;  // in file order
  std::vector<TDiagramLink> Links;  // in file order of the receivers, then field order
  int Columns = 0;
  int Rows = 0;
};

// The diagram of the catchment's stored elements. A contributor number that names no element
// gives no link; an element named by several receivers is placed beside the first of them.
TCatchmentDiagram LayOutCatchment(const TCatchment& catchment);

}  // namespace orvante
