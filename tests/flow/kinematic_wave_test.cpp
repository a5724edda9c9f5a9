// The plane solver against the analytical kinematic wave on a sheet-flow plane under constant
// rain excess (no rills, no infiltration, no inflow at the top): outflow per unit width
// q = Alpha (i t)^1.5 before the time to equilibrium te = (L / (Alpha i^0.5))^(2/3), and
// q = i L after it (Woolhiser and Liggett 1967; Eagleson 1970, Dynamic Hydrology).
#include <cmath>

#include "flow/flow_fixture.h"

namespace orvante::testing {
namespace {

using KinematicWave = FlowTest;

TEST_F(KinematicWave, SheetFlowPlaneFollowsTheAnalyticalRisingLimbAndEquilibrium) {
  const double L = 100.0;                       // [m] plane length
  const int NN = 21;                            // nodes, 5 m apart
  const double i = 50.0 / 1000.0 / 3600.0;      // [m/s] rain excess, 50 mm/h
  const double Alpha = std::sqrt(0.05) / 0.05;  // slope 0.05, flow-law n 0.05
  sim_->CurrentElement.Width = 10.0;
  sim_->CurrentElement.LengthWeight = 1.0 - 5.068 / (1.0 + std::exp((L + 355.08) / 142.821));
  sim_->Alpha = Alpha;
  sim_->DX = L / (NN - 1);
  sim_->DT = 10.0;
  SheetPlane(NN);
  for (int n = 1; n <= NN; ++n) sim_->Plane1.QL2[n] = i;
  const double te = std::pow(L / (Alpha * std::sqrt(i)), 2.0 / 3.0);  // 330 s

  // Tolerances. Until the characteristic from the top of the plane arrives, the depth below
  // it is uniform (i t), and the box scheme reproduces a uniform state exactly: the flux
  // differences vanish and the area change equals the lateral volume. At equilibrium the
  // scheme's flux differences equal the lateral inflow, so the steady depths are exact at the
  // nodes. What remains is the root finder's tolerance: |F| < 1e-8 m^2 with dF/dh >= the
  // width 10 m leaves at most 1e-9 m of depth per node, which is 1.2e-6 of the depth from
  // t = 60 s on (h >= 8.3e-4 m) and 2.2e-7 at equilibrium (h = 4.6e-3 m), 1.5 times that in q,
  // and at most 20 intervals accumulate it: 3.6e-5 on the rising limb and 6.6e-6 at
  // equilibrium, hence relative tolerances of 1e-4 and 1e-5. Close to te the scheme rounds
  // off the analytical kink (6 % below it at te), so that stretch is checked only for a
  // monotone rise that never exceeds the equilibrium. The explicit filling of node 2 in the
  // first steps (0.01 s of overshoot per step) does not reach the outlet.
  double previous = 0.0;
  for (int step = 1; step <= 150; ++step) {
    const double t = step * sim_->DT;
    sim_->Implicit(NN);
    ASSERT_TRUE(sim_->Codes.empty()) << t;
    const double q = sim_->Chan.a2[NN] * sim_->VEL2[NN] / sim_->CurrentElement.Width;
    if (t >= 60.0 && t <= 0.6 * te) {
      const double rising = Alpha * std::pow(i * t, 1.5);
      EXPECT_NEAR(q, rising, 1e-4 * rising) << t;
    }
    if (t >= 3.0 * te) {
      EXPECT_NEAR(q, i * L, 1e-5 * i * L) << t;
    }
    EXPECT_GE(q, previous - 1e-5 * i * L) << t;  // rises, up to the root tolerance
    EXPECT_LE(q, i * L * (1.0 + 1e-5)) << t;
    previous = q;
    for (int n = 1; n <= NN; ++n) sim_->H1[n] = sim_->H2[n];
  }
}

}  // namespace
}  // namespace orvante::testing
