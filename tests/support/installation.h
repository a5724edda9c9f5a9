// An installation folder of the desktop program for the tests: our converter, the system's
// zip and gnuplot, the exclusion list we ship and output/. Needs the compile definitions
// XLS2CSV (the converter program) and ORVANTE_SOURCE_DIR.
#pragma once

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "app/loading_window.h"

namespace orvante::testing {

// The five installation items in the order of the check, as an installation folder holds them.
enum TItem { Converter, Archiver, ExclusionList, Plotter, OutputFolder };

// An installation folder with every item but those named in `missing`: our converter, the
// system's zip and gnuplot, the exclusion list we ship and output/.
inline void MakeInstallation(const std::filesystem::path& dir,
                             std::initializer_list<TItem> missing = {}) {
  const auto wanted = [&missing](TItem item) {
    return std::find(missing.begin(), missing.end(), item) == missing.end();
  };
  std::filesystem::create_directories(dir);
  if (wanted(Converter)) std::filesystem::create_symlink(XLS2CSV, dir / ConverterProgramName);
  if (wanted(Archiver)) std::filesystem::create_symlink("/usr/bin/zip", dir / "zip");
  if (wanted(ExclusionList)) {
    std::filesystem::copy_file(
        std::filesystem::path(ORVANTE_SOURCE_DIR) / "install" / "zipexclude.lst",
        dir / "zipexclude.lst");
  }
  if (wanted(Plotter)) {
    std::filesystem::create_directories(dir / "gnuplot" / "bin");
    std::filesystem::create_symlink("/usr/bin/gnuplot", dir / "gnuplot" / "bin" / "pgnuplot");
  }
  if (wanted(OutputFolder)) std::filesystem::create_directory(dir / "output");
}

}  // namespace orvante::testing
