// libFuzzer target for the spreadsheet converter: the input is a file named with the
// extension FUZZ_EXTENSION (".xls", ".xlsx", ".ods" or ".csv"), converted as orvante and
// orvante-xls2csv convert it. A refusal (ESpreadsheetError) is an answer; a crash, another
// exception, undefined behaviour or a leak is a finding. The file lives in a folder of its
// own under the temporary directory, one per fuzzing process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "spreadsheet.h"

namespace {

const std::filesystem::path& InputPath() {
  static const std::filesystem::path path = [] {
    const auto dir =
        std::filesystem::temp_directory_path() / ("orvante-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / (std::string("input") + FUZZ_EXTENSION);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file(InputPath(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    orvante::SpreadsheetToLines(InputPath());
  } catch (const orvante::ESpreadsheetError&) {
  }
  return 0;
}
