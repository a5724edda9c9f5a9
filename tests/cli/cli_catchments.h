// Catchments the command-line tests make from the bundled examples, each showing one fault of
// the inputs or of a run; their files go into a TempDir.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace orvante::testing {

// The example with channel 4 fed by channel 7, which feeds on channel 4: the input check
// refuses it ("contributors form a circle", line 10, element 7); with --no-check the run ends
// in an ANOMALY after the first three planes.
inline std::string CircularCatchment(const TempDir& dir) {
  std::ifstream in(Example("catchment.txt"));
  std::ofstream out(dir / "circle.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("2 4 ", 0) == 0) line.replace(line.find(" 0 2 0 3 "), 9, " 7 2 0 3 ");
    out << line << "\n";
  }
  return (dir / "circle.txt").string();
}

// The planes-only example with a median grain size of 200 um on every plane: under the
// example's rainfall deposition fills a rill of plane 2, which ends the run with "Excess rill
// fill" unless filled rills are kept.
inline std::string CoarseGrainedPlanes(const TempDir& dir) {
  std::ifstream in(Example("planes-only/catchment.txt"));
  std::ofstream out(dir / "coarse.txt");
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n >= 4 && !line.empty()) {
      std::istringstream fields(line);
      std::string field, row;
      for (int column = 1; fields >> field; ++column) row += (column == 12 ? "200" : field) + " ";
      line = row;
    }
    out << line << "\n";
  }
  return (dir / "coarse.txt").string();
}

}  // namespace orvante::testing
