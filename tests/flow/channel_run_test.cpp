// Whole runs with channel elements through the run driver: inflows from the shared store,
// the order checks, pass-through of a channel without length, and the water balances of the
// channel and of the catchment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/readers.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::MakeCatchment;
using testing::MakeElement;
using testing::MakeEvent;
using testing::MakeSheetPlane;
using testing::ReadFile;
using testing::ReadLines;
using testing::RecordingSimulation;
using testing::TempDir;
using testing::WholeRunTest;

// Records, after each element, the series it left in the shared store.
class StoreRecorder : public RecordingSimulation {
 public:
  using RecordingSimulation::RecordingSimulation;
  void OnElementWritten() override {
    std::vector<double> q, c;
    const int s = CurrentElement.ElementCounter;
    for (int i = 1; s > 0 && i <= StepCount; ++i) {
      q.push_back(UnifiedDischarge[s + i - 1]);
      c.push_back(UnifiedConcentration[s + i - 1]);
    }
    StoredDischarge.push_back(q);
    StoredConcentration.push_back(c);
  }
  std::vector<std::vector<double>> StoredDischarge, StoredConcentration;
};

// A channel of 1 m bottom with banks at 45 degrees, bed slope 0.02, flow-law n 0.04.
TElement Channel(int number, double length) {
  TElement e = MakeElement(number, TElementKind::Channel, length, 0.0);
  e.BottomWidth = 1.0;
  e.SideSlope1 = e.SideSlope2 = 1.0;
  e.RillSlope = 0.02;
  e.ManningRill = 0.04;
  e.SatConductivity = 5.0;
  e.D50 = 100.0;
  return e;
}

using ChannelRun = WholeRunTest<StoreRecorder>;

// 30 mm in 30 minutes on 10 m wide planes; steps of 0.5 min.
std::unique_ptr<TEvent> Storm() {
  return MakeEvent({{0, 0}, {30, 30}, {60, 30}});
}

TEST_F(ChannelRun, ADryChannelWithoutInflowStaysDry) {
  auto catchment = MakeCatchment(40, 0.5, {Channel(1, 50)});
  StoreRecorder& s = Run(*catchment, *Storm());
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  for (int n = 1; n <= s.StepCount; ++n) EXPECT_EQ(s.OutletDischarge[n], 0.0) << n;
  const TElementSummary& summary = s.ElementSummaries[0];
  EXPECT_EQ(summary.TotalInflowVolume, 0.0);
  EXPECT_EQ(summary.StorageVolume, 0.0);
  EXPECT_EQ(summary.BalanceErrorPercent, 0.0);
  EXPECT_EQ(s.Catchment.Arr_elements[0].RemainingStorage, 0.0);
  EXPECT_TRUE(s.Codes.empty());
  EXPECT_EQ(LogCount("    ERROR=0.0000E+00"), 1);
}

TEST_F(ChannelRun, TwoSidePlanesDrainIntoAChannelAndBothBalancesClose) {
  TElement right = MakeSheetPlane(1, 40, 60);
  TElement left = MakeSheetPlane(2, 30, 60);
  TElement channel = Channel(3, 60);
  channel.Width = 2.0;  // a width in a channel row is ignored
  channel.RightPlane = 1;
  channel.LeftPlane = 2;
  auto catchment = MakeCatchment(60, 0.5, {right, left, channel});
  StoreRecorder& s = Run(*catchment, *Storm());
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  EXPECT_TRUE(s.Codes.empty());
  const TElement& c = s.Catchment.Arr_elements[2];
  EXPECT_EQ(c.Width, 0.0);
  EXPECT_EQ(s.TotalArea, 40.0 * 60.0 + 30.0 * 60.0);
  EXPECT_EQ(c.ContributingArea, 4200.0);
  // Both plane series are consumed and the channel's is stored from the start of the store.
  EXPECT_EQ(s.Catchment.Arr_elements[0].ElementCounter, 0);
  EXPECT_EQ(s.Catchment.Arr_elements[1].ElementCounter, 0);
  EXPECT_EQ(c.ElementCounter, 1);

  // The lateral inflow is the planes' outflow per metre of channel.
  const TElementSummary& cs = s.ElementSummaries[2];
  double planeOutflow = 0.0;
  for (int p = 0; p < 2; ++p) {
    const auto& q = s.StoredDischarge[p];
    for (std::size_t i = 1; i < q.size(); ++i) planeOutflow += (q[i] + q[i - 1]) * 30.0 / 2.0;
  }
  EXPECT_NEAR(cs.LateralInflowVolume, planeOutflow, 1e-9 * planeOutflow);
  EXPECT_GT(cs.OutflowVolume, 0.5 * cs.TotalInflowVolume);
  EXPECT_GT(cs.ChannelInfiltrationVolume, 0.0);
  EXPECT_EQ(cs.TotalOutflowVolume, cs.ChannelInfiltrationVolume + cs.OutflowVolume);
  EXPECT_EQ(c.InfiltrationVolume, cs.ChannelInfiltrationVolume);
  EXPECT_GT(cs.SedimentYield, 0.0);
  // The channel's own balance and the catchment's close within 0.5 % (the scheme's error
  // stays below 0.1 % here).
  EXPECT_LT(std::abs(cs.BalanceErrorPercent), 0.5);
  EXPECT_LT(std::abs(s.WaterBalance.BalanceError), 0.5);
  EXPECT_GT(s.WaterBalance.ChannelInfiltrationTotal, 0.0);
  // Depths, discharges and concentrations stay finite and non-negative.
  for (int n = 1; n <= s.StepCount; ++n) {
    EXPECT_TRUE(std::isfinite(s.OutletDischarge[n]) && s.OutletDischarge[n] >= 0.0) << n;
    EXPECT_TRUE(std::isfinite(s.StepTable[n].Concentration) && s.StepTable[n].Concentration >= 0.0)
        << n;
  }
}

TEST_F(ChannelRun, AChannelWithoutLengthPassesItsInflowThroughToTheNextElement) {
  TElement plane = MakeSheetPlane(1, 40, 20);
  TElement pass = Channel(2, 0);
  pass.UpperPlane = 1;
  TElement below = Channel(3, 50);
  below.UpperChannel1 = 2;
  auto catchment = MakeCatchment(40, 0.5, {plane, pass, below});
  StoreRecorder& s = Run(*catchment, *Storm());
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  ASSERT_EQ(s.StoredDischarge.size(), 3u);
  // Exactly the plane's stored hydrograph and sedigraph.
  EXPECT_EQ(s.StoredDischarge[1], s.StoredDischarge[0]);
  EXPECT_EQ(s.StoredConcentration[1], s.StoredConcentration[0]);
  EXPECT_GT(*std::max_element(s.StoredConcentration[1].begin(), s.StoredConcentration[1].end()),
            0.0);
  EXPECT_EQ(s.Catchment.Arr_elements[1].ContributingArea, 800.0);
  EXPECT_EQ(s.Catchment.Arr_elements[2].ContributingArea, 800.0);
  // The channel below receives it as its upper inflow.
  for (int i = 1; i <= s.StepCount; ++i) {
    EXPECT_EQ(s.UpperInflow[i], s.StoredDischarge[0][i - 1]) << i;
  }
  EXPECT_GT(s.ElementSummaries[2].OutflowVolume, 0.0);
  EXPECT_LT(std::abs(s.ElementSummaries[2].BalanceErrorPercent), 0.5);
}

TEST_F(ChannelRun, AContributorNotYetComputedOrAlreadyConsumedIsAnOrderError) {
  struct Case {
    const char* name;
    std::vector<TElement> elements;
    const char* message;
  };
  TElement early = Channel(1, 30);
  early.UpperChannel1 = 2;
  TElement right = Channel(2, 30);
  right.RightPlane = 1;
  TElement left = Channel(3, 30);
  left.LeftPlane = 1;
  const std::vector<Case> cases{
      {"upper channel later in the file",
       {early, Channel(2, 30)},
       "ERROR: Wrong order of elements. Element 2 providing runoff contribution\n\t for current "
       "element 1 has not been processed yet"},
      {"side plane read by two channels",
       {MakeSheetPlane(1, 20, 10), right, left},
       "ERROR: Wrong order of elements. Element 1 providing runoff contribution\n\t for current "
       "element 3 has not been processed yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto catchment = MakeCatchment(10, 0.5, c.elements);
    StoreRecorder& s = Run(*catchment, *Storm());
    EXPECT_FALSE(s.CompletedFlag);
    EXPECT_EQ(s.Codes, std::vector<int>{4020});
    EXPECT_EQ(LogCount(c.message), 1);
  }
}

TEST_F(ChannelRun, AContributorNumberThatNamesNoElementStopsTheRun) {
  TElement c = Channel(4, 30);
  c.UpperChannel1 = 9;
  auto catchment = MakeCatchment(10, 0.5, {c});
  StoreRecorder& s = Run(*catchment, *Storm());
  EXPECT_FALSE(s.CompletedFlag);
  EXPECT_EQ(s.Codes, std::vector<int>{1008});
  EXPECT_EQ(LogCount("ERROR in \"Contribution(0)\" procedure"), 1);
  EXPECT_EQ(LogCount("Element 4 names upper channel 9, which is not in the catchment"), 1);
}

TEST_F(ChannelRun, AnUpperPlaneWinsOverAnUpperChannelWithOneWarning) {
  TElement side = MakeSheetPlane(1, 30, 20);
  TElement upperPlane = MakeSheetPlane(2, 30, 20);
  TElement upperChannel = Channel(3, 30);
  upperChannel.RightPlane = 1;
  TElement c = Channel(4, 40);
  c.UpperPlane = 2;
  c.UpperChannel1 = 3;
  auto catchment = MakeCatchment(40, 0.5, {side, upperPlane, upperChannel, c});
  StoreRecorder& s = Run(*catchment, *Storm());
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  // One warning; the weak front entering the dry channel may add the root finder's 4011 notes.
  EXPECT_EQ(std::count(s.Codes.begin(), s.Codes.end(), 9004), 1);
  EXPECT_EQ(LogCount("WARNING: Element 4 has a plane and channel(s) at upper end"), 1);
  for (int i = 1; i <= s.StepCount; ++i) {
    EXPECT_EQ(s.UpperInflow[i], s.StoredDischarge[1][i - 1]) << i;
  }
  EXPECT_EQ(s.Catchment.Arr_elements[3].ContributingArea, 600.0);
  EXPECT_NE(s.Catchment.Arr_elements[2].ElementCounter, 0);  // the channel's series stays
}

TEST_F(ChannelRun, AChannelWithoutBottomWidthEndsTheRunWithAClearMessage) {
  TElement c = Channel(5, 30);
  c.BottomWidth = 0.0;
  auto catchment = MakeCatchment(10, 0.5, {c});
  StoreRecorder& s = Run(*catchment, *Storm());
  EXPECT_FALSE(s.CompletedFlag);
  // Reported as the routing step reports its failures: its trace, the message, and the
  // termination of the simulation.
  EXPECT_EQ(s.Codes, std::vector<int>{1015});
  const std::vector<std::string> log = Log();
  const std::vector<std::string> tail(log.end() - 3, log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "ERROR in \"Implicit(20,5)\" procedure",
                      "Channel element 5 has a bottom width of 0 m: a channel needs a positive "
                      "bottom width",
                      "Simulation has been terminated."}));
}

TEST_F(ChannelRun, TwoUpperChannelsMixTheirConcentrationsByDischarge) {
  TElement c = Channel(3, 0.0);
  c.UpperChannel1 = 1;
  c.UpperChannel2 = 2;
  TElement first = Channel(1, 10), second = Channel(2, 10);
  first.ContributingArea = 100.0;
  second.ContributingArea = 300.0;
  auto catchment = MakeCatchment(10, 0.5, {first, second, c});
  auto event = Storm();
  log = std::make_unique<TLogFile>(dir / "logfile.txt");
  sim = std::make_unique<StoreRecorder>(*catchment, *event, *log);
  // Series of three steps: channel 1 from index 1, channel 2 from index 4; at step 2 neither
  // carries water.
  sim->StepCount = 3;
  sim->Catchment.Arr_elements[0].ElementCounter = 1;
  sim->Catchment.Arr_elements[1].ElementCounter = 4;
  const double Q[] = {1.0, 0.0, 2.0, 3.0, 0.0, 2.0};
  const double C[] = {0.1, 0.3, 0.1, 0.2, 0.4, 0.3};
  for (int i = 0; i < 6; ++i) {
    sim->UnifiedDischarge[i + 1] = Q[i];
    sim->UnifiedConcentration[i + 1] = C[i];
  }
  sim->CurrentElement = sim->Catchment.Arr_elements[2];
  sim->Contribution();
  ASSERT_FALSE(sim->StopFlag);
  EXPECT_EQ(sim->UpperInflow[1], 4.0);
  EXPECT_DOUBLE_EQ(sim->UpstreamConcentration[1], (0.1 * 1.0 + 0.2 * 3.0) / 4.0);  // 0.175
  EXPECT_EQ(sim->UpperInflow[2], 0.0);
  EXPECT_EQ(sim->UpstreamConcentration[2], 0.0);
  EXPECT_DOUBLE_EQ(sim->UpstreamConcentration[3], (0.1 * 2.0 + 0.3 * 2.0) / 4.0);  // 0.2
  EXPECT_EQ(sim->CurrentElement.ContributingArea, 400.0);
  EXPECT_EQ(sim->Catchment.Arr_elements[0].ElementCounter, 0);
  EXPECT_EQ(sim->Catchment.Arr_elements[1].ElementCounter, 0);
  EXPECT_EQ(sim->LateralFlag, 1);  // a channel without length forms no lateral inflow
}

TEST_F(ChannelRun, TheBundledExampleClosesItsBalances) {
  auto catchment = std::make_unique<TCatchment>();
  auto event = std::make_unique<TEvent>();
  ReadCatchment(*catchment, ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt");
  ReadRainfall(*event, ORVANTE_SOURCE_DIR "/examples/stress/rainfall.txt");
  StoreRecorder& s = Run(*catchment, *event);
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  EXPECT_TRUE(s.Codes.empty());
  // Catchment balance -0.04 %, channels 4 and 7: 0.04 % and 0.001 % when this was written.
  EXPECT_LT(std::abs(s.WaterBalance.BalanceError), 0.5);
  int channels = 0;
  for (int i = 0; i < s.Catchment.TCatchmentRec.ElementCount; ++i) {
    if (s.Catchment.Arr_elements[i].ElementKind != TElementKind::Channel) continue;
    ++channels;
    EXPECT_GT(s.ElementSummaries[i].OutflowVolume, 0.0) << i;
    EXPECT_LT(std::abs(s.ElementSummaries[i].BalanceErrorPercent), 0.5) << i;
  }
  EXPECT_EQ(channels, 2);
  EXPECT_GT(s.WaterBalance.BasinRunoff, 0.0);
}

}  // namespace
}  // namespace orvante
