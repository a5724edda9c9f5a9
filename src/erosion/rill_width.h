// Rill cross-section change from an eroded or deposited area, as a free function.
#pragma once

namespace orvante {

// A trapezoidal rill section: bottom width b [m] and depth d [m].
struct TRillSection {
  double b = 0.0;
  double d = 0.0;
};

// The section after an area change s [m^2] (positive erosion, negative deposition) of a rill
// with side slope z over a non-erodible layer at depth nonErodibleDepth [m]:
// - erosion above the layer deepens by s / (2d + b) and widens the bottom by twice that;
// - erosion at or below the layer only widens the bottom, by s / (2d);
// - deposition fills from the bottom, d + s / b, and the bottom widens by -2 z s / b.
// A section without depth (widening) or without bottom (deposition) is left unchanged, since
// the change would divide by zero. The depth may come out negative (excess fill).
TRillSection AdjustedRillSection(TRillSection section, double s, double nonErodibleDepth, double z);

// The section of a rill (before the change) that a deposit has filled beyond its depth, when
// the run keeps filled rills: the fill levels the rill to the brim, so the depth is 0 and the
// bottom has widened along the side slopes z to the former top width b + 2 z d.
TRillSection FilledRillSection(TRillSection before, double z);

}  // namespace orvante
