// Cross-section geometry of the plane flow paths (depths in m, areas in m^2). The rill
// conveyance K = R^m P (hydraulic radius R = A / P, wetted perimeter P) is the flow law of a
// wide sheet, q = Alpha h^m per metre of width, applied to the hydraulic radius of the
// section; the model uses m = MExp = 1.5.
#include "flow/section_geometry.h"

#include <cmath>

#include "base/numeric.h"

namespace orvante {

void TrapezoidSection(double b, double z, double m, double h, TSectionValues& v) {
  const double s = std::sqrt(z * z + 1.0);  // bank length per unit rise
  v.T = b + 2.0 * z * h;
  v.A = (b + v.T) * h / 2.0;
  if (v.A == 0.0 && h > 0.0) {
    // A positive depth so small (a subnormal number) that its area underflows to 0 is dry:
    // the values of the dry section, where the formulas below would divide the underflowed
    // 0 by 0 in the derivative of a rill without bottom width.
    v.K = v.dK = v.KA = 0.0;
    return;
  }
  const double P = b + 2.0 * h * s;  // wetted perimeter
  const double R = v.A / P;          // hydraulic radius
  const TPowerPair Rm = PowerPair(R, m);
  v.K = Rm.Upper * P;
  v.KA = v.A > 0.0 ? v.K / v.A : 0.0;
  v.dK = (2.0 * s * Rm.Upper + m * P * Rm.Lower) * (v.T * P - 2.0 * v.A * s) / (P * P);
}

void OvertoppedRillSection(const TNodeSection& sec, bool withDerivative, double m, double h,
                           TSectionValues& v) {
  const double b = sec.RillBottomWidth;
  const double z = sec.RillSideSlope;
  const double D = sec.RillDepth;
  const double Si = sec.InterrillSlope;
  const double s = std::sqrt(z * z + 1.0);
  const double Tf = b + 2.0 * z * D;                         // full rill width
  const double Wh = (sec.Width / sec.RillCount - Tf) / 2.0;  // interrill strip on each side
  const double d = h - D;                                    // depth above the rill rim
  // The rill itself, full plus the water column above its rim.
  const double Ar = (Tf + b) * D / 2.0 + d * Tf;
  const double Pr = b + 2.0 * h * s;
  const double Kr = Power(Ar / Pr, m) * Pr;
  v.KA = Kr / Ar;
  // The wedge of water on each interrill strip: wetted width e, area As, mean depth ds and
  // the derivative Ds of the strips' conveyance.
  double e = d / Si;
  double As = 0.0;
  double ds = 0.0;
  double Ds = 0.0;
  if (e <= Wh) {
    As = d * e;
    ds = d / 2.0;
    Ds = (1.0 + m) * Power(d, m) / Si / Power(2.0, m - 1.0);
  } else {
    e = Wh;
    As = (d + h - Si * Wh) * Wh / 2.0;
    ds = As / Wh;
    Ds = 2.0 * Wh * m * Power(ds, m - 1.0);
  }
  v.T = Tf + 2.0 * e;
  v.A = Ar + As;
  v.K = Kr + 2.0 * e * Power(ds, m);
  if (withDerivative) v.dK = Ds + m * Pr * Power(Ar / Pr, m - 1.0);
}

double TrapezoidDepth(double b, double z, double A) {
  if (!(A > 0.0)) return 0.0;
  // Vertical banks (a rectangular rill): the limit of the trapezoid formula, which itself
  // would divide 0 by 0.
  if (z == 0.0) return A / b;
  return (std::sqrt(4.0 * z * A + b * b) - b) / 2.0 / z;
}

}  // namespace orvante
