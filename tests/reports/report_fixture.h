// Run results for the report tests: a two-plane slope run end to end (a rilled plane draining
// into a plane without rills), and the result of a run that computed nothing, whose element
// records a test fills by hand (channels and thalwegs, which cannot be computed here).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/model_run.h"
#include "support/sim_fixture.h"

namespace orvante::testing {

class ReportTest : public ::testing::Test {
 protected:
  // Plane 1: 30 m x 10 m with 10 rills of 10 cm x 2 cm whose dimensions vary along the slope;
  // plane 2: 20 m x 10 m sheet flow, receiving plane 1 at its upper end. 20 minutes of rain
  // at 40 mm/h, then 10 minutes without; steps of 0.5 min.
  const TRunResult& RunTwoPlanes() {
    TElement rilled = MakeElement(1, TElementKind::Plane, 30, 10);
    rilled.NodeCount = 7;
    rilled.RillCount = 10;
    rilled.InputRillWidth = 0.1;
    rilled.RillDepth = 0.02;
    rilled.RillSideSlope = 1.0;
    rilled.Erodibility = 0.8;
    rilled.Cohesion = 2.0;
    rilled.RecessionFactor = 10.0;
    rilled.Roughness = 0.8;
    rilled.VegetationCover = 0.4;
    rilled.PlantHeight = 0.5;
    rilled.PlantBasalArea = 0.1;
    rilled.PlantStemAngle = 60.0;
    rilled.LeafShape = 1;
    rilled.MaxInterceptionStorage = 1.0;
    rilled.RockCover = 0.05;
    rilled.RockContent = 0.08;
    rilled.RockEmbeddedCode = 1;
    TElement sheet = MakeElement(2, TElementKind::Plane, 20, 10);
    sheet.NodeCount = 5;
    sheet.UpperPlane = 1;
    sheet.Erodibility = 1.2;
    sheet.Cohesion = 1.5;
    sheet.RillShapeFlag = 1.0;
    sheet.LeafShape = 2;
    auto catchment = MakeCatchment(30, 0.5, {rilled, sheet});
    catchment->TCatchmentRec.CatchmentName = "Parcela Cañada";
    catchment->TCatchmentRec.OverlandFlowLength = 50.0;
    auto event = MakeEvent({{0, 0}, {20, 13.333333}, {40, 13.333333}});
    TRunOptions options;
    options.OutputDirectory = dir.path();
    result = RunModel(*catchment, *event, options);
    EXPECT_TRUE(result.Normal) << ReadFile(dir / "logfile.txt");
    return result;
  }

  // The result of a run of catchment that computed nothing, for results filled in by the
  // test: the catchment as loaded and an element record of zeros for each of its elements.
  TRunResult& Unrun(const TCatchment& catchment) {
    result = TRunResult{};
    result.Catchment = catchment;
    for (int i = 0; i < catchment.TCatchmentRec.ElementCount; ++i) {
      TElementResult& element = result.Elements.emplace_back();
      element.ElementNo = catchment.Arr_elements[i].ElementNo;
      element.Kind = catchment.Arr_elements[i].ElementKind;
    }
    return result;
  }

  TempDir dir;
  TRunResult result;
};

// The path of a file of tests/fixtures/reports.
inline std::filesystem::path ReportFixture(const std::string& name) {
  return std::filesystem::path(ORVANTE_FIXTURES) / "reports" / name;
}

}  // namespace orvante::testing
