// Tree layout of the catchment diagram (see catchment_diagram.h).
#include "app/catchment_diagram.h"

#include <algorithm>
#include <functional>

namespace orvante {

namespace {

// The contributors of an element in the order they are drawn from top to bottom: the left
// plane, the upper plane and the two upper channels, the right plane.
std::vector<std::pair<std::int32_t, TInflowSide>> Contributors(const TElement& element) {
  return {{element.LeftPlane, TInflowSide::Left},
          {element.UpperPlane, TInflowSide::Upper},
          {element.UpperChannel1, TInflowSide::Upper},
          {element.UpperChannel2, TInflowSide::Upper},
          {element.RightPlane, TInflowSide::Right}};
}

}  // namespace

TCatchmentDiagram LayOutCatchment(const TCatchment& catchment) {
  TCatchmentDiagram diagram;
  const int count = catchment.StoredElementCount;
  if (count <= 0) return diagram;
  for (int i = 0; i < count; ++i) {
    const TElement& element = catchment.Arr_elements[i];
    TDiagramNode node;
    node.ElementNo = element.ElementNo;
    node.Kind = element.ElementKind;
    node.Outlet = i == count - 1;
    diagram.Nodes.push_back(node);
  }

  // Links, and each element's place in the tree: the first receiver that names it.
  std::vector<int> receiver(count, -1);
  std::vector<std::vector<int>> contributors(count);
  for (int i = 0; i < count; ++i) {
    for (const auto& [number, side] : Contributors(catchment.Arr_elements[i])) {
      if (number == 0) continue;
      const int from = FindElementIndex(catchment, number);
      if (from < 0 || from >= count || from == i) continue;
      diagram.Links.push_back({from, i, side});
      if (receiver[from] < 0) {
        receiver[from] = i;
        contributors[i].push_back(from);
      }
    }
  }

  // Depth-first from every element that drains nowhere (the outlet last): leaves take the next
  // row, a receiver the mean row of its contributors; the column counts steps from the root.
  std::vector<int> depth(count, 0);
  std::vector<bool> placed(count, false);
  int nextRow = 0;
  int deepest = 0;
  const std::function<void(int, int)> place = [&](int index, int level) {
    placed[index] = true;
    depth[index] = level;
    deepest = std::max(deepest, level);
    double rows = 0.0;
    int children = 0;
    for (const int from : contributors[index]) {
      if (placed[from]) continue;  // a loop of references: each element is placed once
      place(from, level + 1);
      rows += diagram.Nodes[from].Row;
      ++children;
    }
    diagram.Nodes[index].Row = children > 0 ? rows / children : nextRow++;
  };
  std::vector<int> roots;
  for (int i = 0; i < count - 1; ++i) {
    if (receiver[i] < 0) roots.push_back(i);
  }
  roots.push_back(count - 1);
  for (const int root : roots) {
    if (!placed[root]) place(root, 0);
  }
  // Elements left out (on a loop that reaches no root) get rows of their own.
  for (int i = 0; i < count; ++i) {
    if (!placed[i]) place(i, 0);
  }
  for (int i = 0; i < count; ++i) diagram.Nodes[i].Column = deepest - depth[i];
  diagram.Columns = deepest + 1;
  diagram.Rows = nextRow;
  return diagram;
}

}  // namespace orvante
