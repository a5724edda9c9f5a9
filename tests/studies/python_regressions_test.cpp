// The inputs kept in fuzz/regressions/python/ (NaN, huge, negative and zero values on every
// parameter column) replayed through the harness of fuzz_python: each is refused or run without
// a crash, and a run that ends NORMALLY has a finite water balance (the harness aborts otherwise).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../fuzz/python_harness.h"
#include "support/temp_dir.h"

namespace orvante {
namespace {

TEST(PythonEntryPoints, FuzzingRegressionsRunOrAreRefused) {
  const std::filesystem::path kept =
      std::filesystem::path(ORVANTE_SOURCE_DIR) / "fuzz" / "regressions" / "python";
  ASSERT_FALSE(std::filesystem::is_empty(kept));
  for (const auto& entry : std::filesystem::directory_iterator(kept)) {
    SCOPED_TRACE(entry.path().string());
    const std::string script = testing::ReadFile(entry.path());
    fuzz::RunPythonScript(reinterpret_cast<const std::uint8_t*>(script.data()), script.size());
  }
}

}  // namespace
}  // namespace orvante
