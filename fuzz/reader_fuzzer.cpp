// libFuzzer target for the catchment reader (FUZZ_CATCHMENT) or the rainfall reader
// (FUZZ_RAINFALL): the input is the text of the file. A reader may refuse the text with one
// of its errors; anything else (a crash, another exception, undefined behaviour, a leak)
// is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "data/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  try {
#if defined(FUZZ_CATCHMENT)
    auto catchment = std::make_unique<orvante::TCatchment>();
    orvante::ReadCatchment(*catchment, orvante::TTextCursor("fuzz.txt", std::move(lines)));
#else
    auto event = std::make_unique<orvante::TEvent>();
    orvante::ReadRainfall(*event, orvante::TTextCursor("fuzz.txt", std::move(lines)));
#endif
  } catch (const orvante::EOrvanteError&) {
  }
  return 0;
}
