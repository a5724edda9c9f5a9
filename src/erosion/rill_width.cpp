// Rill width adjustment of one node of a rilled plane: erosion deepens and widens the rill
// (only widens it once it has reached the non-erodible layer), deposition fills it from the
// bottom and widens the bottom along the side slopes; then the interrill width and the rill
// fraction of the node follow the new bottom width. Lengths in m, areas in m^2.
#include "erosion/rill_width.h"

#include "base/units.h"
#include "sim/simulation.h"

namespace orvante {

TRillSection AdjustedRillSection(TRillSection section, double s, double nonErodibleDepth,
                                 double z) {
  const double b = section.b;
  const double d = section.d;
  if (s > 0.0) {
    double dd = 0.0;  // deepening
    double db = 0.0;  // widening of the bottom
    if (d < nonErodibleDepth) {
      dd = s / (2.0 * d + b);
      db = 2.0 * dd;
    } else {
      if (d == 0.0) return section;
      db = s / (2.0 * d);
    }
    section.b = b + db;
    section.d = d + dd;
  } else {
    if (b == 0.0) return section;
    const double dd = s / b;  // negative or zero: the rill fills from the bottom
    section.d = d + dd;
    section.b = b - 2.0 * z * dd;
  }
  return section;
}

TRillSection FilledRillSection(TRillSection before, double z) {
  return {before.b + 2.0 * z * before.d, 0.0};
}

void TSimulationOrvante2007::RillWidth(int J, const TNodeArray<double>& Smda) {
  const TElement& element = CurrentElement;
  TNodeProfile& profile = NodeProfile;
  const TRillSection before{profile.RillBottomWidth[J], profile.RillDepthNode[J]};
  TRillSection section =
      AdjustedRillSection(before, Smda[J], element.NonErodibleDepth, element.RillSideSlope);
  if (section.d < 0.0 && Model.KeepFilledRills) {
    section = FilledRillSection(before, element.RillSideSlope);
    if (!Plane1.FilledRillReported) {
      Plane1.FilledRillReported = true;
      Report(ecFilledRillKept, element.ElementNo, J, StepTime[StepIndex] / units::SecondsPerMinute);
    }
  }
  profile.RillBottomWidth[J] = section.b;
  profile.RillDepthNode[J] = section.d;
  if (section.d < 0.0) {
    // Excess fill: the negative depth stays stored and the run stops. The notification
    // carries the general message, the log the specific one.
    Report(ecExcessRillFill);
    return;
  }
  profile.InterrillWidth[J] = element.Width / element.RillCount - section.b;
  profile.RillFraction[J] = section.b / element.Width;
}

}  // namespace orvante
