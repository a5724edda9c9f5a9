// Cross-section geometry of the plane flow paths: for a flow depth h [m] the water-surface
// width T [m], the flow area A [m^2], the conveyance K (discharge = Alpha * K, K in
// m^(m+1) for a flow law q = Alpha * h^m per metre of width), its derivative dK = dK/dh and
// the ratio K/A. Four sections: the unit-width interrill sheet, a rectangle of the node
// width where a node has no rill, a trapezoidal rill, and a rill overtopped onto the
// interrill strips beside it.
//
// Surprising but deliberate: a section writes only the values it defines and leaves the
// others as the caller had them (the interrill sheet writes no K/A; a dry rectangle writes
// no K/A; an overtopped rill writes dK only when the caller asks for it). The solver keeps one
// K/A value per call that carries over from section to section in this way. The overtopped
// rill's two strip formulas do not join continuously where the water reaches the edge of the
// strip; both are the model's definition and stand as they are.
#pragma once

#include "base/numeric.h"

namespace orvante {

// [m] A node whose depth is at or below this is dry: the solver routes nothing through it and
// the sediment rates give it no velocity, stream power or transport capacity.
inline constexpr double DryNodeDepth = 1e-8;

// A depth [m] below zero by no more than RoundOffDepth is what subtracting nearly equal
// depths leaves of a dry node: the section formulas take it as 0. A depth further below zero
// is returned as it is, so that the formulas still fail on it.
inline constexpr double RoundOffDepth = 1e-8;  // [m] the dry-node depth of the solver
constexpr double SectionDepth(double h) {
  return h < 0.0 && h >= -RoundOffDepth ? 0.0 : h;
}

// The values a section evaluation produces.
struct TSectionValues {
  double T = 0.0;   // [m] water-surface width
  double A = 0.0;   // [m^2] flow area
  double K = 0.0;   // conveyance: discharge / Alpha
  double dK = 0.0;  // dK/dh
  double KA = 0.0;  // K / A
};

// Geometry of one node of the main flow path.
struct TNodeSection {
  double InterrillWidth = 0.0;   // [m] interrill width; the section width where there is no rill
  double RillBottomWidth = 0.0;  // [m] b
  double RillDepth = 0.0;        // [m] D, full rill depth; 1e-5 or less means no rill
  double RillSideSlope = 0.0;    // [-] z, horizontal run per unit rise of a rill bank
  double InterrillSlope = 0.0;   // [m/m] Si, cross slope of the interrill surface to the rill
  double Width = 0.0;            // [m] width of the plane
  double RillCount = 0.0;        // [-] rills side by side across the plane
};

// The sheet, the rectangle and the choice of a node's section are inline: the solver takes
// them at every trial depth.

// Unit-width sheet: T = 1, A = h, K = h^m, dK = m h^(m-1); K/A not written.
inline void InterrillSection(double m, double h, TSectionValues& v) {
  v.T = 1.0;
  v.A = h;
  const TPowerPair hm = PowerPair(h, m);
  v.K = hm.Upper;
  v.dK = m * hm.Lower;
}

// Rectangle of width w: T = w, A = w h, K = w h^m, dK = m w h^(m-1); K/A only when h > 0.
inline void RectangleSection(double w, double m, double h, TSectionValues& v) {
  v.T = w;
  v.A = w * h;
  const TPowerPair hm = PowerPair(h, m);
  v.K = w * hm.Upper;
  v.dK = m * w * hm.Lower;
  if (h > 0.0) v.KA = v.K / v.A;
}

// Trapezoidal rill of bottom b and bank slopes z filled to h: the conveyance of
// the flow law, K = R^m P = A R^(m-1) with hydraulic radius R = A / P.
void TrapezoidSection(double b, double z, double m, double h, TSectionValues& v);

// Rill of bottom b, bank slopes z and full depth D overtopped to h > D, the water spreading
// over interrill strips of cross slope Si on both sides (each (Width / RillCount - full rill
// width) / 2 wide). dK is written only when withDerivative is set.
void OvertoppedRillSection(const TNodeSection& s, bool withDerivative, double m, double h,
                           TSectionValues& v);

// The section of a main-path node at depth h: the rectangle of the interrill width where the
// node has no rill (D <= 1e-5), the trapezoid while h <= D, the overtopped rill above.
inline void NodeSection(const TNodeSection& s, bool withDerivative, double m, double h,
                        TSectionValues& v) {
  if (s.RillDepth <= 1e-5) {
    RectangleSection(s.InterrillWidth, m, h, v);
  } else if (h <= s.RillDepth) {
    TrapezoidSection(s.RillBottomWidth, s.RillSideSlope, m, h, v);
  } else {
    OvertoppedRillSection(s, withDerivative, m, h, v);
  }
}

// Depth [m] of a trapezoid with bottom b [m] and bank slopes z [-] holding area A [m^2]:
// (sqrt(4 z A + b^2) - b) / 2 / z for A > 0, A / b for vertical banks (z = 0), else 0.
double TrapezoidDepth(double b, double z, double A);

}  // namespace orvante
