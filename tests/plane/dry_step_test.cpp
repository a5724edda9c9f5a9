// Dry plane steps that keep the sediment sweep of the dry step before them must give the
// results of the sweep computed in every step, bit for bit: each case runs twice, with the
// repeated sweeps kept and with every sweep computed, and compares every file the run wrote
// and, at the end of every element, the state that the steps and the elements after it read
// (node arrays, the previous-step sediment arrays, the carried scalars, the element's step
// series and its balance terms).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/readers.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::MakeCatchment;
using testing::MakeEvent;
using testing::MakeRilledPlane;
using testing::MakeSheetPlane;
using testing::ReadFile;
using testing::RecordingSimulation;
using testing::TempDir;

// The bits of named values, in the order they were added.
using TSnapshot = std::vector<std::pair<std::string, std::vector<std::uint64_t>>>;

// A simulation that records, when each element has been written, the state it leaves.
class SnapshotSimulation : public RecordingSimulation {
 public:
  using RecordingSimulation::RecordingSimulation;
  std::vector<TSnapshot> Snapshots;

 private:
  template <class TArray>
  static std::vector<std::uint64_t> Bits(const TArray& a, int first, int last) {
    std::vector<std::uint64_t> bits;
    for (int i = first; i <= last; ++i) bits.push_back(std::bit_cast<std::uint64_t>(a[i]));
    return bits;
  }
  static std::vector<std::uint64_t> Bits(std::initializer_list<double> values) {
    std::vector<std::uint64_t> bits;
    for (double v : values) bits.push_back(std::bit_cast<std::uint64_t>(v));
    return bits;
  }
  void OnElementWritten() override {
    TSnapshot s;
    const int n = MaxNodeIndex;
    for (const auto& [name, array] : std::vector<std::pair<std::string, const TNodeArray<double>*>>{
             {"spow", &Erosn.spow},
             {"cmx", &Erosn.cmx},
             {"CT", &Erosn.CT},
             {"SEDIN", &Erosn.SEDIN},
             {"DZ", &Erosn.DZ},
             {"DINET", &Erosn.DINET},
             {"DRLNET", &Erosn.DRLNET},
             {"H1", &H1},
             {"H2", &H2},
             {"VEL1", &VEL1},
             {"VEL2", &VEL2},
             {"AR1", &AR1},
             {"AR2", &AR2},
             {"FlowWidth", &FlowWidth},
             {"smda", &smda},
             {"QL2", &Plane1.QL2},
             {"RillFraction", &NodeProfile.RillFraction},
             {"RillFlowDepth", &NodeProfile.RillFlowDepth},
             {"FlowDepthCm", &NodeProfile.FlowDepthCm},
             {"UnitDischargeCgs", &NodeProfile.UnitDischargeCgs},
             {"RillBottomWidth", &NodeProfile.RillBottomWidth},
             {"TopWidth2", &NodeProfile.TopWidth2}}) {
      s.emplace_back(name, Bits(*array, 0, n));
    }
    for (int c = 1; c <= 2; ++c) {
      const std::string k = "[" + std::to_string(c) + "]";
      for (const auto& [name, table] : std::vector<std::pair<std::string, const TNodeClassTable*>>{
               {"EOLD", &Erosn.EOLD},
               {"SEDINOLD", &Erosn.SEDINOLD},
               {"COLD", &Erosn.COLD},
               {"CMXOLD", &Erosn.CMXOLD}}) {
        std::vector<std::uint64_t> bits;
        for (int j = 0; j <= n; ++j) bits.push_back(std::bit_cast<std::uint64_t>((*table)[j][c]));
        s.emplace_back(name + k, bits);
      }
    }
    const int k = StepIndex;
    s.emplace_back("StepTime", Bits(StepTime, 0, k));
    s.emplace_back("StepRain", Bits(StepRain, 0, k));
    s.emplace_back("StepInfiltration", Bits(StepInfiltration, 0, k));
    s.emplace_back("OutletDischarge", Bits(OutletDischarge, 0, k));
    std::vector<std::uint64_t> concentration;
    for (int i = 1; i <= k; ++i) {
      concentration.push_back(std::bit_cast<std::uint64_t>(StepTable[i].Concentration));
    }
    s.emplace_back("StepTable.Concentration", concentration);
    s.emplace_back("RainInterval", std::vector<std::uint64_t>{std::uint64_t(RainInterval)});
    s.emplace_back("carried", Bits({CINT, QLatOld, CLatOld, BetaLast, VSET, WaterViscosity, COHEFF,
                                    ERODEFF, SedimentYield}));
    const TPlaneRecord& p = Plane1;
    s.emplace_back(
        "plane balance",
        Bits({p.RainVolume, p.RunOnVolume, p.InflowVolume, p.OutflowVolume, p.StoredDepth,
              p.StorageRoom, p.SedimentInVolume, p.SheetBedVolume, p.DeliveredSedimentVolume,
              p.RillBedVolume, p.PreviousConcentration, p.CumulativeInfiltrationVolume,
              p.StoredVolume, p.BalanceError, p.RillInflowConcentration, p.SedimentInflowRate,
              p.DeliveredSedimentRate, p.LateralInput}));
    const TElementSummary& e = CurrentSummary;
    s.emplace_back("summary",
                   Bits({e.GrossRillErosion, e.GrossInterrillErosion, e.NetErosion,
                         e.NetErosionPerArea, e.SedimentYield, e.CapRemovedSediment,
                         e.SuspendedSediment, e.PeakSedimentDischarge, e.TimeToPeakSediment}));
    Snapshots.push_back(std::move(s));
  }
};

// One run of a case: the state after every element, the files written, how many dry steps
// kept the sweep before them.
struct TCaseRun {
  bool Completed = false;
  std::vector<int> Codes;
  std::vector<TSnapshot> Snapshots;
  std::map<std::string, std::string> Files;
  std::int64_t Repeated = 0;
};

TCaseRun RunCase(const TCatchment& catchment, const TEvent& event, bool skip) {
  TempDir dir;
  TCaseRun run;
  {
    TLogFile log(dir / "logfile.txt");
    auto sim = std::make_unique<SnapshotSimulation>(catchment, event, log);
    sim->OutputDirectory = dir.path();
    sim->SkipRepeatedDrySweeps = skip;
    sim->RunSimulation();
    log.Close();
    run.Completed = sim->CompletedFlag;
    run.Codes = sim->Codes;
    run.Snapshots = sim->Snapshots;
    run.Repeated = sim->RepeatedDrySweeps;
  }
  for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
    run.Files[file.path().filename().string()] = ReadFile(file.path());
  }
  return run;
}

// Runs the case both ways and compares; returns the count of kept sweeps.
std::int64_t ExpectSameRuns(const TCatchment& catchment, const TEvent& event) {
  const TCaseRun full = RunCase(catchment, event, false);
  const TCaseRun kept = RunCase(catchment, event, true);
  EXPECT_TRUE(full.Completed) << full.Files.at("logfile.txt");
  EXPECT_EQ(full.Repeated, 0);
  EXPECT_EQ(kept.Completed, full.Completed);
  EXPECT_EQ(kept.Codes, full.Codes);
  EXPECT_EQ(kept.Files.size(), full.Files.size());
  for (const auto& [name, text] : full.Files) {
    EXPECT_TRUE(kept.Files.contains(name) && kept.Files.at(name) == text) << name;
  }
  EXPECT_EQ(kept.Snapshots.size(), full.Snapshots.size());
  for (std::size_t e = 0; e < std::min(kept.Snapshots.size(), full.Snapshots.size()); ++e) {
    const TSnapshot& a = full.Snapshots[e];
    const TSnapshot& b = kept.Snapshots[e];
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].second, b[i].second) << "element " << e + 1 << ": " << a[i].first;
    }
  }
  return kept.Repeated;
}

TElement SheetPlane(int number, double length, double width) {
  TElement e = MakeSheetPlane(number, length, width);
  e.NodeCount = 40;
  return e;
}

// The first two hillslopes of the heavy bench case, the second below the first, under its
// three-hour storm: dry while the soil takes the first light rain and again once the rain
// has gone.
TEST(DryPlaneSteps, TwoHillslopesOfTheHeavyCase) {
  auto catchment = std::make_unique<TCatchment>();
  auto event = std::make_unique<TEvent>();
  const std::filesystem::path bench = std::filesystem::path(ORVANTE_SOURCE_DIR) / "bench";
  ReadCatchment(*catchment, (bench / "heavy_catchment.txt").string());
  ReadRainfall(*event, (bench / "heavy_rain.txt").string());
  catchment->TCatchmentRec.ElementCount = 2;
  EXPECT_GT(ExpectSameRuns(*catchment, *event), 1500);
}

// A drizzle of 1.5 mm/h that the soil takes whole (splash, but nothing to route), then a
// storm beyond the soil's capacity, or the drizzle to the end (so the plane's last step
// hands the splash's top-node concentration on); under a canopy that intercepts and drips.
// With the soil's strength changing in time (SoilTimeParam) the drizzle's splash changes from
// step to step, so its steps compute their sweeps; without, they keep the sweep before them.
TEST(DryPlaneSteps, DrizzleWithinTheCapacityThenAStormBeyondIt) {
  const std::vector<std::vector<std::pair<double, double>>> events = {
      {{0, 0}, {20, 0.5}, {30, 10.5}, {40, 10.5}}, {{0, 0}, {40, 1.0}}};
  for (const auto& points : events) {
    for (double soilTime : {0.0, 0.05}) {
      SCOPED_TRACE(soilTime);
      TElement e = SheetPlane(1, 50, 10);
      e.Erodibility = 0.5;
      e.VegetationCover = 0.5;
      e.MaxInterceptionStorage = 1.0;
      e.PlantHeight = 1.5;
      e.LeafShape = 1;
      e.SoilTimeParam = soilTime;
      auto catchment = MakeCatchment(40, 0.1, {e});
      auto event = MakeEvent(points);
      const std::int64_t repeated = ExpectSameRuns(*catchment, *event);
      if (soilTime == 0.0) {
        EXPECT_GT(repeated, 150);
      }
    }
  }
}

// A plane with rills between interrill areas too narrow to be routed, the effective stream
// power and erodible, cohesive soil; the rills are adjusted at the event's end.
TEST(DryPlaneSteps, ARilledPlaneWithEffectiveStreamPower) {
  TElement e = MakeRilledPlane(1, 60, 20, 20, 0.15);
  e.NodeCount = 60;
  e.Erodibility = 0.02;
  e.Cohesion = 8.0;
  auto catchment = MakeCatchment(60, 0.1, {e});
  catchment->TCatchmentRec.ErosionOption = 1;
  auto event = MakeEvent({{0, 0}, {10, 5}, {20, 12}, {60, 12}});
  EXPECT_GT(ExpectSameRuns(*catchment, *event), 300);
}

// A short plane that takes all of a steady 20 mm/h stays dry until the outflow of the plane
// above it, whose soil ponds after about a quarter of an hour, reaches it.
TEST(DryPlaneSteps, RunOnReachesADryPlaneLater) {
  TElement upper = SheetPlane(1, 100, 10);
  upper.SatConductivity = 2.0;
  upper.CapillaryDrive = 200.0;
  TElement lower = SheetPlane(2, 20, 10);
  lower.SatConductivity = 40.0;
  lower.UpperPlane = 1;
  auto catchment = MakeCatchment(60, 0.1, {upper, lower});
  auto event = MakeEvent({{0, 0}, {60, 20}});
  EXPECT_GT(ExpectSameRuns(*catchment, *event), 50);
}

// The stress example: planes with and without rills, a routed interrill strip (whose plane
// computes every sweep), a cascade and channels that take over the planes' sediment arrays.
TEST(DryPlaneSteps, TheStressExample) {
  auto catchment = std::make_unique<TCatchment>();
  auto event = std::make_unique<TEvent>();
  const std::filesystem::path examples =
      std::filesystem::path(ORVANTE_SOURCE_DIR) / "examples" / "stress";
  ReadCatchment(*catchment, (examples / "catchment.txt").string());
  ReadRainfall(*event, (examples / "rainfall.txt").string());
  EXPECT_GT(ExpectSameRuns(*catchment, *event), 0);
}

}  // namespace
}  // namespace orvante
