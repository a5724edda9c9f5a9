// Name masks, deleting outputs by mask, and starting programs without a shell.
#include "services/file_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/errors.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::ReadFile;
using testing::TempDir;

// The temporary stream closes at the end of the statement, so the content is on disk before the
// caller goes on. Binary mode keeps the bytes as given.
void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A shell script standing in for an external program (the script's interpreter is the
// program's business; RunProgram itself never involves a shell).
void WriteProgram(const std::filesystem::path& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  // Replaces the mode with read, write and execute for the owner. Without the execute bit
  // RunProgram throws, as the "not-executable" case below expects.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(MatchesMask, WholeNamesWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  const Case cases[] = {
      {"element-1-hydsed.xls", "*.XLS", true},
      {"Orvante2010_static_output_table.XLS", "*.xls", true},
      {"book.xlsx", "*.XLS", false},  // the whole name must match
      {"xls", "*.xls", false},
      {"logfile.txt", "*.txt", true},
      {"logfile.txt.bak", "*.txt", false},
      {"output.gnuplot", "*.GNUPLOT", true},
      {"a1c", "a?c", true},
      {"ac", "a?c", false},
      {"aXbXc", "*x*C", true},  // the first "x" does not end the search
      {"", "*", true},
      {"anything", "*", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
  }
}

TEST(MatchingFileNames, ListsMatchingRegularFilesOnly) {
  TempDir dir;
  for (const char* name : {"element-1-hydsed.xls", "TABLE.XLS", "book.xlsx", "logfile.TXT"}) {
    WriteFile(dir / name, "x");
  }
  // A folder whose name fits the mask must stay out of the list.
  std::filesystem::create_directory(dir / "folder.xls");
  EXPECT_FALSE(NoFileMatches(dir.path(), "*.XLS"));

  std::vector<std::string> names = MatchingFileNames(dir.path(), "*.XLS");
  // Directory iteration has no fixed order, so the names are sorted before comparing. The order is
  // by byte: "T" (0x54) comes before "e" (0x65).
  std::sort(names.begin(), names.end());

  EXPECT_EQ(names, (std::vector<std::string>{"TABLE.XLS", "element-1-hydsed.xls"}));
}

TEST(MatchingFileNames, MissingDirectoryHoldsNoFile) {
  TempDir dir;
  EXPECT_TRUE(NoFileMatches(dir / "output", "*.XLS"));
  EXPECT_TRUE(MatchingFileNames(dir / "output", "*.XLS").empty());
}

TEST(ReplaceChar, TimeStampSeparators) {
  std::string stamp = "15/12/2026_03.04:05";
  // Each pass works on the result of the one before, so all three separators end up as "-".
  for (const char from : {'/', '.', ':'}) stamp = ReplaceChar(stamp, from, '-');
  EXPECT_EQ(stamp, "15-12-2026_03-04-05");
}

TEST(RunProgram, ArgumentsReachTheProgramAsTheyStand) {
  TempDir dir;
  // A shell would split this path at the blank and the ";" and expand $HOME.
  const std::filesystem::path programDir = dir / "my tools; \"quoted\" $HOME";
  std::filesystem::create_directory(programDir);
  const std::filesystem::path program = programDir / "show args";
  // The brackets make argument borders visible: an empty argument prints as [] and "a b" stays on
  // one line.
  WriteProgram(program, "pwd\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\nexit 3\n");
  const std::filesystem::path workingDir = std::filesystem::current_path();

  const int status = RunProgram(program, {"a b", "x;y", "\"q\"", "$HOME", "*", "`id`", ""},
                                {.StandardOutput = dir / "out.txt"});

  EXPECT_EQ(status, 3);
  // The first line is the output of pwd: the program runs in its own folder, while the caller's
  // working directory stays as it was.
  EXPECT_EQ(ReadFile(dir / "out.txt"),
            programDir.string() + "\n[a b]\n[x;y]\n[\"q\"]\n[$HOME]\n[*]\n[`id`]\n[]\n");
  EXPECT_EQ(std::filesystem::current_path(), workingDir);
}

TEST(RunProgram, StandardErrorAndSignals) {
  TempDir dir;
  WriteProgram(dir / "complain", "echo 'bad file' >&2\nexit 1\n");
  // $$ is the script's own process id, so it ends by SIGTERM (15) and not by an exit code; the
  // expected status is 128 + 15 = 143.
  WriteProgram(dir / "crash", "kill -TERM $$\n");

  EXPECT_EQ(RunProgram(dir / "complain", {}, {.StandardError = dir / "err.txt"}), 1);
  EXPECT_EQ(ReadFile(dir / "err.txt"), "bad file\n");
  EXPECT_EQ(RunProgram(dir / "crash", {}), 128 + 15);
}

TEST(RunProgram, ProgramThatCannotStartIsAnError) {
  TempDir dir;
  WriteFile(dir / "not-executable", "#!/bin/sh\n");
  EXPECT_THROW(RunProgram(dir / "missing", {}), EInOutError);
  EXPECT_THROW(RunProgram(dir / "not-executable", {}), EInOutError);
  // The program itself could start; here the output file cannot be opened, because its folder does
  // not exist.
  EXPECT_THROW(RunProgram("/bin/true", {}, {.StandardOutput = dir / "no-dir" / "out.txt"}),
               EInOutError);
}

}  // namespace
}  // namespace orvante
