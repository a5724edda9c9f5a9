// The bundled example reads, is physically sensible, and is documented: every contributor
// comes before the element it feeds, the storm has a peak and lasts 1 to 2 hours, a run ends
// without a warning and with believable erosion, and examples/README.md lists the 47 columns of
// the table. The stress example's plane-only variant holds the stress example's planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/element_columns.h"
#include "data/readers.h"
#include "sim/model_run.h"

namespace orvante {
namespace {

std::string Example(const std::string& name) {
  return std::string(ORVANTE_SOURCE_DIR) + "/examples/" + name;
}

std::unique_ptr<TCatchment> ReadExample(const std::string& name) {
  auto catchment = std::make_unique<TCatchment>();
  ReadCatchment(*catchment, Example(name));
  return catchment;
}

TEST(Example, CatchmentIsAConnectedSensibleCascade) {
  const auto catchment = ReadExample("catchment.txt");
  const TCatchmentRec& header = catchment->TCatchmentRec;
  EXPECT_EQ(header.TimeUnits, 2);
  EXPECT_GE(header.TimeStep, 0.1);
  EXPECT_LE(header.TimeStep, 0.5);
  EXPECT_TRUE(SensibleRangeWarnings(*catchment).empty());

  int planesWithRills = 0, planesWithoutRills = 0, cascades = 0, fedChannels = 0,
      channelFedChannels = 0;
  for (int i = 0; i < header.ElementCount; ++i) {
    const TElement& e = catchment->Arr_elements[i];
    for (const std::int32_t contributor :
         {e.UpperPlane, e.RightPlane, e.LeftPlane, e.UpperChannel1, e.UpperChannel2}) {
      if (contributor == 0) continue;
      const int index = FindElementIndex(*catchment, contributor);
      EXPECT_GE(index, 0) << "element " << e.ElementNo << " names " << contributor;
      EXPECT_LT(index, i) << "element " << e.ElementNo << " is fed by a later element";
    }
    if (e.ElementKind == TElementKind::Plane) {
      (e.RillCount > 0 && e.InputRillWidth > 0 ? planesWithRills : planesWithoutRills)++;
      if (e.UpperPlane != 0) ++cascades;
      if (e.InputRillWidth > 0) {
        EXPECT_GT(e.InterrillSlope, e.RillSlope) << e.ElementNo;
      }
    } else {
      if (e.RightPlane != 0 || e.LeftPlane != 0) ++fedChannels;
      if (e.UpperChannel1 != 0) ++channelFedChannels;
    }
  }
  EXPECT_GE(planesWithRills, 2);
  EXPECT_GE(planesWithoutRills, 1);
  EXPECT_GE(cascades, 1);
  EXPECT_GE(fedChannels, 1);
  EXPECT_GE(channelFedChannels, 1);
  // The last element is the outlet: a channel.
  EXPECT_EQ(catchment->Arr_elements[header.ElementCount - 1].ElementKind, TElementKind::Channel);
}

TEST(Example, PlaneOnlyVariantHoldsTheSamePlanes) {
  const auto full = ReadExample("stress/catchment.txt");
  const auto planes = ReadExample("stress/planes-only/catchment.txt");
  int planeCount = 0;
  for (int i = 0; i < full->StoredElementCount; ++i) {
    const TElement& e = full->Arr_elements[i];
    if (e.ElementKind != TElementKind::Plane) continue;
    ++planeCount;
    const int j = FindElementIndex(*planes, e.InputElementNo);
    ASSERT_GE(j, 0) << e.InputElementNo;
    for (const auto& column : ElementColumns()) {
      if (column.Real) {
        EXPECT_EQ(planes->Arr_elements[j].*column.Real, e.*column.Real) << column.Field;
      }
      if (column.Integer) {
        EXPECT_EQ(planes->Arr_elements[j].*column.Integer, e.*column.Integer) << column.Field;
      }
    }
  }
  EXPECT_EQ(planes->TCatchmentRec.ElementCount, planeCount);
  for (int i = 0; i < planes->StoredElementCount; ++i) {
    EXPECT_EQ(planes->Arr_elements[i].ElementKind, TElementKind::Plane);
  }
}

TEST(Example, StormHasAPeakAndLastsOneToTwoHours) {
  auto event = std::make_unique<TEvent>();
  ReadRainfall(*event, Example("rainfall.txt"));
  const auto catchment = ReadExample("catchment.txt");
  const int n = event->SeriesCount;
  ASSERT_GE(n, 5);
  double peak = 0.0, stormEnd = 0.0;
  int peakInterval = 0;
  for (int k = 1; k < n; ++k) {
    const double dt = event->TimeColumn[1][k + 1] - event->TimeColumn[1][k];
    const double depth = event->RainColumn[1][k + 1] - event->RainColumn[1][k];
    ASSERT_GT(dt, 0.0);
    ASSERT_GE(depth, 0.0);
    const double intensity = depth / dt * 60.0;  // mm/h
    if (intensity > peak) peak = intensity, peakInterval = k;
    if (depth > 0.0) stormEnd = event->TimeColumn[1][k + 1];
  }
  EXPECT_GE(stormEnd, 60.0);
  EXPECT_LE(stormEnd, 120.0);
  EXPECT_GT(peakInterval, 1);
  EXPECT_LT(peakInterval, n - 1);
  EXPECT_GE(catchment->TCatchmentRec.SimulationTime, stormEnd);
}

// The column tables of the example's README and of the manual's inputs page have one line per
// column with its field, type, unit and meaning as the column table gives them.
TEST(Example, ReadmeAndManualDocumentEveryColumn) {
  for (const std::string& path :
       {Example("README.md"), std::string(ORVANTE_SOURCE_DIR "/docs/inputs.md")}) {
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    const std::string document = text.str();
    for (const auto& column : ElementColumns()) {
      const char* type = column.Type == TColumnType::Real ? "real" : "integer";
      if (column.Type == TColumnType::Unused) type = "-";
      const std::string field = *column.Field != '\0' ? column.Field : "-";
      const std::string unit = *column.Unit != '\0' ? column.Unit : "-";
      const std::string meaning = *column.Meaning != '\0' ? column.Meaning : "read and not used";
      const std::string line = "| " + std::to_string(column.Column) + " | " + field + " | " + type +
                               " | " + unit + " | " + meaning;
      EXPECT_NE(document.find(line), std::string::npos) << path << ": " << line;
    }
  }
}

// Every bundled catchment runs normally with every element's water balance within 1 % of its
// inflow: none of them shows the user a balance alarm.
TEST(Example, NoBundledCatchmentHasABalanceAlarm) {
  const std::pair<const char*, const char*> runs[] = {
      {"catchment.txt", "rainfall.txt"},
      {"stress/catchment.txt", "stress/rainfall.txt"},
      {"stress/planes-only/catchment.txt", "stress/rainfall.txt"},
      {"plots/catchment-dry.txt", "plots/rainfall-dry.txt"},
      {"plots/catchment-dry-calibrated.txt", "plots/rainfall-dry.txt"},
      {"plots/catchment-wet.txt", "plots/rainfall-wet.txt"},
      {"plots/catchment-wet-predicted.txt", "plots/rainfall-wet.txt"}};
  for (const auto& [catchmentName, rainfallName] : runs) {
    const auto catchment = ReadExample(catchmentName);
    TEvent event;
    ReadRainfall(event, Example(rainfallName));
    const TRunResult run = RunModel(*catchment, event);
    ASSERT_TRUE(run.Normal) << catchmentName;
    EXPECT_TRUE(BalanceAlarms(run).empty()) << catchmentName;
  }
}

// Step-to-step reversals that a graph shows: a rise, a fall and a rise again (or the reverse)
// over three consecutive steps, the middle change above a thousandth of the series' peak. A
// storm whose rate changes every few minutes gives a few turning points, not these.
int VisibleZigzags(const std::vector<double>& series) {
  double peak = 0.0;
  for (const double v : series) peak = std::max(peak, std::abs(v));
  const double visible = 1e-3 * peak;
  int count = 0;
  for (std::size_t k = 3; k < series.size(); ++k) {
    const double d1 = series[k - 2] - series[k - 3], d2 = series[k - 1] - series[k - 2],
                 d3 = series[k] - series[k - 1];
    if (d1 * d2 < 0.0 && d2 * d3 < 0.0 && std::abs(d2) > visible) ++count;
  }
  return count;
}

// What a new user sees first: the bundled example ends normally, the concentration cap removes
// nothing, every plane's net erosion lies in the range field plots of such storms report
// (below 30 t/ha), water runs off, and the outlet sedigraph does not zigzag.
TEST(Example, BundledExampleRunsWithoutWarningAndBelievableErosion) {
  const auto catchment = ReadExample("catchment.txt");
  TEvent event;
  ReadRainfall(event, Example("rainfall.txt"));
  const TRunResult run = RunModel(*catchment, event);
  ASSERT_TRUE(run.Normal);
  EXPECT_TRUE(BalanceAlarms(run).empty());
  constexpr double believableNetErosion = 30.0;  // [t/ha]
  for (const TElementResult& element : run.Elements) {
    EXPECT_EQ(element.Summary.CapRemovedSediment, 0.0) << element.ElementNo;
    if (element.Kind != TElementKind::Plane) continue;
    EXPECT_LT(std::abs(element.Summary.NetErosionPerArea), believableNetErosion)
        << element.ElementNo;
  }
  EXPECT_GT(run.WaterBalance.BasinRunoff, 1.0);  // [mm]
  const TElementResult& outlet = run.Elements.back();
  std::vector<double> sediment;
  for (const TStepRow& row : outlet.Rows) sediment.push_back(row.SedimentDischarge);
  EXPECT_EQ(VisibleZigzags(sediment), 0);
}

}  // namespace
}  // namespace orvante
