// A catchment of 2,500 elements, well past the 301 rows the first element array held, reads
// and runs normally: the element table and everything sized by it follow the file.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace orvante {
namespace {

using testing::RunCli;
using testing::TempDir;

constexpr int Segments = 833;  // 833 x (right plane, left plane, channel) + one head plane

// A plane or channel row of the catchment file with the example's loam parameters; the
// connectivity columns 5, 38..41 as given.
std::string Row(int kind, int number, double width, double length, int upperPlane, int upperChannel,
                int rightPlane, int leftPlane) {
  const bool channel = kind == 2;
  return std::to_string(kind) + " " + std::to_string(number) + " " + std::to_string(width) + " " +
         std::to_string(length) + " " + std::to_string(upperPlane) + " 12 80 " +
         (channel ? "0.5" : "0") + " 0.45 0.18 0.4 35 2.65 0.8 2.0 0.4 1 0 0.05 0.08 0 0 0 0 " +
         (channel ? "0.02 0.02 0.035" : "0.08 0.08 0.06") + " 0.06 0.8 10 0 0.4 0.5 0.1 60 1 1.0 " +
         std::to_string(upperChannel) + " " + std::to_string(rightPlane) + " 0 " +
         std::to_string(leftPlane) + " " + (channel ? "1.0 1.0" : "0 0") + " 1.0 0.05 0.05 0\n";
}

// A chain of channels, each fed by the channel above it and a plane on either side; the first
// also by a head plane. Contributors always come first.
std::string ChainCatchment() {
  std::string text = "A chain of 833 channels\n0 20 20 18 0.5 0 2 2 0 0\ntitles\n";
  text += Row(1, 1, 30, 20, 0, 0, 0, 0);
  int upperChannel = 0;
  int number = 1;
  for (int s = 0; s < Segments; ++s) {
    text += Row(1, number + 1, 30, 20, 0, 0, 0, 0);
    text += Row(1, number + 2, 30, 20, 0, 0, 0, 0);
    text += Row(2, number + 3, 0, 30, s == 0 ? 1 : 0, upperChannel, number + 1, number + 2);
    upperChannel = number + 3;
    number += 3;
  }
  return text;
}

TEST(ManyElements, ChainOf2500ElementsRunsNormally) {
  TempDir dir;
  const std::string catchment = dir.Write("chain.txt", ChainCatchment());
  const std::string rainfall = dir.Write("rain.txt", "0 0\n5 5\n10 10\n20 10\n");
  const auto result = RunCli({"run", catchment, rainfall, "--output", (dir / "out").string()});
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_NE(result.Out.find("terminated NORMALLY"), std::string::npos) << result.Out;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out" / "element-2500-hydsed.xls"));
}

}  // namespace
}  // namespace orvante
