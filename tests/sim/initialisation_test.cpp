// Initialisation and unit conversion: interval intensities, the fit of the simulated time to
// the rainfall record, hours back and forth, conductivity in m/s, viscosity.
#include <gtest/gtest.h>

#include "sim/unit_conversion.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::MakeCatchment;
using testing::MakeElement;
using testing::MakeEvent;
using testing::RecordingSimulation;
using testing::TempDir;

// Checks what InitialiseData makes of a catchment and a rainfall curve: times in seconds,
// cumulative rain as interval intensities in m/s, conductivity in m/s and cleared working fields.
// Start builds a simulation and initialises it without running it; the tests then read the
// simulation's own Catchment and Event, and some call ConvertUnits(2) to turn the units back. The
// last test covers the conversion functions alone.
class Initialisation : public ::testing::Test {
 protected:
  std::unique_ptr<RecordingSimulation> Start(const TCatchment& c, const TEvent& e) {
    auto sim = std::make_unique<RecordingSimulation>(c, e, log);
    sim->InitialiseData();
    return sim;
  }
  TempDir dir;
  TLogFile log{dir / "logfile.txt"};
};

TEST_F(Initialisation, CumulativeCurveBecomesIntervalIntensities) {
  auto catchment = MakeCatchment(20, 1, {MakeElement(1, TElementKind::Plane, 10, 1)});
  auto event = MakeEvent({{0, 0}, {10, 5}, {20, 5}});
  auto sim = Start(*catchment, *event);
  const TEvent& e = sim->Event;
  // 5 mm fall in 10 min: 600 s to the interval and 1000 mm to the metre. Index 1 holds the
  // interval between points 1 and 2.
  EXPECT_DOUBLE_EQ(e.CumRain[1][1], 5.0 / (600.0 * 1000.0));  // 8.33e-6 m/s
  EXPECT_EQ(e.CumRain[1][2], 0.0);
  // Three points bound two intervals: the second is dry, as the curve stays at 5 mm, and the last
  // index has no interval after it.
  EXPECT_EQ(e.CumRain[1][3], 0.0);
  EXPECT_DOUBLE_EQ(e.MaxIntensity, 5.0 / 600000.0);
  EXPECT_EQ(e.RainTime[1][3], 1200.0);
  EXPECT_EQ(e.CumRainCopy[1][2], 5.0);  // the copy stays in mm
  EXPECT_EQ(e.PairCount, 3);
}

TEST_F(Initialisation, SimulatedTimeIsFittedBelowTheLastRainfallTime) {
  auto catchment = MakeCatchment(30, 1, {});
  auto event = MakeEvent({{0, 0}, {10, 5}, {20, 5}});
  auto sim = Start(*catchment, *event);
  // The 30 min asked for exceed the 20 min record, so the time becomes 20 - 0.001 min, or 1199.94
  // s.
  EXPECT_DOUBLE_EQ(sim->Catchment.TCatchmentRec.SimulationTime, 19.999 * 60.0);
  sim->ConvertUnits(2);
  EXPECT_DOUBLE_EQ(sim->Catchment.TCatchmentRec.SimulationTime, 19.999);
  EXPECT_EQ(catchment->TCatchmentRec.SimulationTime, 30.0);  // the loaded catchment stays
}

TEST_F(Initialisation, HoursAreSecondsDuringTheRunAndHoursAfterIt) {
  // The last argument, 3, selects hours: a step of 0.01 h is 36 s.
  auto catchment = MakeCatchment(2, 0.01, {}, 3);
  auto event = MakeEvent({{0, 0}, {1, 10}, {3, 12}});
  auto sim = Start(*catchment, *event);
  EXPECT_EQ(sim->Catchment.TCatchmentRec.SimulationTime, 7200.0);
  EXPECT_EQ(sim->Catchment.TCatchmentRec.TimeStep, 36.0);
  EXPECT_EQ(sim->Event.RainTime[1][3], 10800.0);
  sim->ConvertUnits(2);
  EXPECT_EQ(sim->Catchment.TCatchmentRec.SimulationTime, 2.0);
  EXPECT_EQ(sim->Catchment.TCatchmentRec.TimeStep, 0.01);
  EXPECT_EQ(sim->Event.RainTime[1][3], 3.0);
}

TEST_F(Initialisation, ConductivityInMetresPerSecondAndViscosity) {
  TElement e = MakeElement(1, TElementKind::Plane, 10, 1);
  // 36 mm/h is 0.036 m in 3600 s, or 1e-5 m/s.
  e.SatConductivity = 36.0;
  // Not zero, like the counter below, so that the reset can be seen.
  e.RemainingStorage = 5.0;
  e.ElementCounter = 9;
  auto catchment = MakeCatchment(10, 1, {e});
  auto event = MakeEvent({{0, 0}, {20, 5}});
  auto sim = Start(*catchment, *event);
  EXPECT_DOUBLE_EQ(sim->Catchment.Arr_elements[0].SatConductivitySI, 1e-5);
  EXPECT_EQ(sim->Catchment.Arr_elements[0].RemainingStorage, 0.0);
  EXPECT_EQ(sim->Catchment.Arr_elements[0].ElementCounter, 0);
  EXPECT_NEAR(sim->WaterViscosity, 1.0016e-6, 0.0001e-6);
  // The store's capacity: two step series of 13 + 2 steps.
  EXPECT_EQ(sim->LastQuarterStepIndex, sim->UnifiedDischarge.High());
  // 10 min in steps of 1 min give 10 + 3 = 13 steps.
  EXPECT_EQ(sim->LastQuarterStepIndex, 2 * (13 + 2));
}

TEST(UnitConversion, TimeUnitFactors) {
  EXPECT_EQ(TimeUnitFactor(1), 1.0);
  EXPECT_EQ(TimeUnitFactor(2), 60.0);
  EXPECT_EQ(TimeUnitFactor(3), 3600.0);
  // A code outside 1 to 3 gives the factor 0 and no exception, so the caller has to test for it.
  EXPECT_EQ(TimeUnitFactor(0), 0.0);
  EXPECT_EQ(TimeUnitFactor(4), 0.0);
  // 1e-6 * (1.41112 * exp(-20 / 24.54362) + 0.37695) = 1e-6 * (1.41112 * 0.442683 + 0.37695)
  EXPECT_NEAR(WaterViscosityAt(20.0), 1.001645e-6, 1e-12);
}

}  // namespace
}  // namespace orvante
