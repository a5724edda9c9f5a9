// Hostile spreadsheets (tests/fixtures/hostile/make_hostile.py): each is refused by xls2csv
// with exit status 1 and a message that names the file and the limit, within 1 s of
// processor time and 200 MB of memory. The program runs under those limits (RLIMIT_CPU
// ends it with SIGXCPU; RLIMIT_AS makes an allocation beyond 200 MB fail, except under the
// sanitizers, whose shadow memory needs terabytes of address space), and its peak resident
// memory is checked as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "spreadsheet.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::ReadFile;
using testing::TempDir;

const std::filesystem::path Hostile = std::filesystem::path(ORVANTE_FIXTURES) / "hostile";
constexpr rlim_t MemoryLimit = 200u << 20;
constexpr rlim_t SecondsLimit = 1;

struct TLimitedRun {
  int Status = -1;    // exit status, or -signal
  long PeakKb = 0;    // maximum resident set size
  std::string Error;  // standard error
};

// Runs xls2csv on path under the memory and processor-time limits.
TLimitedRun RunLimited(const std::filesystem::path& path) {
  TempDir dir;
  const std::filesystem::path errors = dir / "err.txt";
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit memory{MemoryLimit, MemoryLimit};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit seconds{SecondsLimit, SecondsLimit + 1};
    ::setrlimit(RLIMIT_CPU, &seconds);
    ::execl(XLS2CSV, XLS2CSV, path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  TLimitedRun run;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.PeakKb = usage.ru_maxrss;
  run.Error = ReadFile(errors);
  return run;
}

TEST(HostileSpreadsheets, RefusedWithTheLimitWithinOneSecondAnd200MB) {
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
    {"repeat-cells.ods", "refused: more than 1000000 filled cells"},
    {"long-blanks.ods", "refused: the cell in row 1, column 1 holds more than 131068 bytes"},
    {"member-bomb.xlsx", "refused: xl/worksheets/sheet1.xml uncompresses to 41943040 bytes"},
    {"ratio-bomb.xlsx", "uncompresses 1015 times its stored size, above the limit of 100"},
    {"lying-size.xlsx", "uncompresses to more than 16777216 bytes"},
    {"directory-name.xls", "a directory entry gives a name of 65535 bytes, more than its 64"},
#if !defined(__SANITIZE_ADDRESS__)  // the child's memory limit is off under the sanitizers
    {"dimension.xls", "the workbook's sheets cannot be read within 192 MB of memory"},
#endif
  };
  for (const Case& c : cases) {
    const TLimitedRun run = RunLimited(Hostile / c.name);
    EXPECT_EQ(run.Status, 1) << c.name << ": " << run.Error;
    EXPECT_EQ(run.Error.rfind("xls2csv: " + (Hostile / c.name).string() + ": ", 0), 0u)
        << run.Error;
    EXPECT_NE(run.Error.find(c.message), std::string::npos) << run.Error;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(run.PeakKb, static_cast<long>(MemoryLimit >> 10)) << c.name;
#endif
  }
}

// Every input kept from a fuzzing finding (fuzz/regressions/FORMAT/) converts or is refused
// with the converter's own error.
TEST(HostileSpreadsheets, FuzzingFindingsStayMended) {
  const std::filesystem::path regressions =
      std::filesystem::path(ORVANTE_SOURCE_DIR) / "fuzz" / "regressions";
  TempDir dir;
  for (const char* format : {"xls", "xlsx", "ods", "csv"}) {
    if (!std::filesystem::is_directory(regressions / format)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(regressions / format)) {
      const std::filesystem::path input = dir / (std::string("input.") + format);
      std::filesystem::copy_file(entry.path(), input,
                                 std::filesystem::copy_options::overwrite_existing);
      try {
        SpreadsheetToLines(input);
      } catch (const ESpreadsheetError&) {
      }
    }
  }
}

}  // namespace
}  // namespace orvante
