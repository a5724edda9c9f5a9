// A catchment of thousands of elements delineated from rough synthetic terrain reads and runs
// normally, and maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "synthetic_dem.h"

namespace orvante {
namespace {

using testing::RunCli;
using testing::TempDir;

// 110 x 110 cells of 10 m falling south at 0.05 towards a valley along the middle column,
// with waves and a fixed pseudo-random roughness of up to 2 m (a linear congruential
// generator, so the terrain is the same on every machine).
terrain::TDem RoughTerrain() {
  std::uint32_t state = 7;
  return testing::MakeDem(110, 110, 10.0, [&](int r, int c) {
    state = state * 1664525u + 1013904223u;
    const double noise = 2.0 * static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    return 0.05 * (109 - r) * 10.0 + 0.02 * std::abs(c - 55) * 10.0 +
           3.0 * std::sin(r * 0.7) * std::cos(c * 0.5) + noise;
  });
}

TEST(LargeDelineation, ThousandsOfElementsRunNormallyAndMap) {
  TempDir dir;
  const terrain::TDem dem = RoughTerrain();
  const auto delineated = RunCli({"delineate", dir.Write("rough.asc", testing::AsciiGrid(dem)),
                                  "--outlet", "500555,4000005", "--snap-radius", "60",
                                  "--threshold", "600", "-o", (dir / "rough").string()});
  ASSERT_EQ(delineated.Status, 0) << delineated.Err;
  const auto count = delineated.Out.find("Elements: ");
  ASSERT_NE(count, std::string::npos) << delineated.Out;
  EXPECT_GE(std::stoi(delineated.Out.substr(count + 10)), 2500) << delineated.Out;

  const std::string rainfall = dir.Write("rain.txt", "0 0\n5 5\n10 10\n20 10\n");
  const auto run = RunCli({"run", (dir / "rough" / "catchment.txt").string(), rainfall, "--output",
                           (dir / "run").string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("terminated NORMALLY"), std::string::npos) << run.Out;

  const auto map =
      RunCli({"map", (dir / "run").string(), (dir / "rough" / "elements.gpkg").string()});
  EXPECT_EQ(map.Status, 0) << map.Err;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "run" / "map.png"));
}

}  // namespace
}  // namespace orvante
