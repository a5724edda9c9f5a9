// libFuzzer target for what the Python module's entry points hand to the engine (see
// python_harness.h; its input format and what counts as a finding are documented there).
#include <cstddef>
#include <cstdint>

#include "python_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvante::fuzz::RunPythonScript(data, size);
  return 0;
}
