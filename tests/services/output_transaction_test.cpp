// The output transaction: what a commit removes and moves, a run kept as a folder of its own,
// the scratch folder of a killed program, a commit killed at each of its steps, and the lock
// (its file, its permissions, a link planted in its place).
#include "services/output_transaction.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "support/commit_faults.h"
#include "support/temp_dir.h"

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

// The names directly inside a folder, but the lock file that is there while it is held.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  names.erase(std::string(LockFileName));
  return names;
}

TEST(OutputTransaction, CommitRemovesTheEarlierOutputsByItsRuleAndMovesTheNewFilesIn) {
  struct Case {
    const char* Name;
    TEarlierOutputs Earlier;
    std::set<std::string> After;
  };
  const Case cases[] = {
      {"run outputs", RunOutputsIn, {"element-2-hydsed.xls", "logfile.txt", "notes.txt"}},
      {"named files",
       [](const fs::path& folder) {
         return ExistingOutputsNamed(folder, {"notes.txt", "missing.txt"});
       },
       {"element-1-hydsed.xls", "element-2-hydsed.xls", "logfile.txt"}},
      {"nothing",
       NoEarlierOutputs,
       {"element-1-hydsed.xls", "element-2-hydsed.xls", "logfile.txt", "notes.txt"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("element-1-hydsed.xls", "earlier");
    dir.Write("logfile.txt", "earlier");
    dir.Write("notes.txt", "the user's");
    TOutputTransaction output(dir.path(), c.Earlier);
    std::ofstream(output.ScratchDirectory() / "logfile.txt") << "new";
    std::ofstream(output.ScratchDirectory() / "element-2-hydsed.xls") << "new";
    EXPECT_EQ(Names(dir.path()).size(), 4u) << c.Name;  // three files and the scratch folder

    output.Commit();

    EXPECT_EQ(Names(dir.path()), c.After) << c.Name;
    EXPECT_FALSE(fs::exists(dir / std::string(CommitJournalName))) << c.Name;
    EXPECT_EQ(ReadFile(dir / "logfile.txt"), "new") << c.Name;
    if (c.After.count("notes.txt")) {
      EXPECT_EQ(ReadFile(dir / "notes.txt"), "the user's") << c.Name;
    }
  }
}

TEST(OutputTransaction, ARunKeptAsAFolderReplacesThatFolderOnlyAndTheEarlierOutputsStay) {
  TempDir dir;
  dir.Write("logfile.txt", "earlier");
  fs::create_directory(dir / "failed-run");
  dir.Write("failed-run/element-9-hydsed.xls", "the previous failed run's");
  {
    TOutputTransaction output(dir.path());
    std::ofstream(output.ScratchDirectory() / "logfile.txt") << "failed";
    output.CommitAsFolder("failed-run");
  }
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"failed-run", "logfile.txt"}));
  EXPECT_EQ(Names(dir / "failed-run"), std::set<std::string>{"logfile.txt"});
  EXPECT_EQ(ReadFile(dir / "failed-run/logfile.txt"), "failed");
  EXPECT_EQ(ReadFile(dir / "logfile.txt"), "earlier");

  // A file under the folder's name is not taken for a folder: refused, nothing changed.
  dir.Write("kept", "a file");
  TOutputTransaction output(dir.path());
  EXPECT_THROW(output.CommitAsFolder("kept"), EOutputError);
  EXPECT_EQ(ReadFile(dir / "kept"), "a file");
}

TEST(OutputTransaction, TheScratchFolderOfAKilledProgramGoesWithTheNextTransaction) {
  TempDir dir;
  const fs::path abandoned = dir / (std::string(ScratchFolderPrefix) + "killed");
  fs::create_directory(abandoned);
  dir.Write(abandoned.filename().string() + "/logfile.txt", "half written");
  {
    TOutputTransaction output(dir.path());
    EXPECT_FALSE(fs::exists(abandoned));
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));  // an uncommitted transaction leaves nothing, no lock
}

TEST(OutputTransaction, ASecondTransactionOnALockedFolderIsRefused) {
  TempDir dir;
  const TOutputTransaction first(dir.path());
  try {
    const TOutputTransaction second(dir.path());
    FAIL() << "no refusal";
  } catch (const EOutputLocked& locked) {
    EXPECT_EQ(std::string(locked.what()), "another run is writing into the output folder " +
                                              dir.path().string() +
                                              "; wait for it to end or choose another folder");
  }
}

// Readers of a folder share its lock with each other, never with a transaction.
TEST(OutputTransaction, ReadersShareTheLockButNotWithATransaction) {
  TempDir dir;
  {
    const TOutputFolderReading first(dir.path());
    const TOutputFolderReading second(dir.path());
    EXPECT_THROW(TOutputTransaction{dir.path()}, EOutputLocked);
  }
  const TOutputTransaction writing(dir.path());
  EXPECT_THROW(TOutputFolderReading{dir.path()}, EOutputLocked);
  EXPECT_THROW(TOutputFolderReading{dir / "missing"}, EOutputError);
}

// The earlier run of the commit tests: two hydrograph files, a log, a folder of member runs and
// a file of the user's; the new run replaces the log, one hydrograph file and the folder, adds
// a hydrograph file and a summary, and takes the other hydrograph file away.
void WriteEarlierRun(const TempDir& dir) {
  dir.Write("logfile.txt", "earlier log");
  dir.Write("element-1-hydsed.xls", "earlier 1");
  dir.Write("element-3-hydsed.xls", "earlier 3");
  fs::create_directory(dir / "runs");
  dir.Write("runs/run-1.txt", "earlier member");
  dir.Write("notes.txt", "the user's");
}

std::vector<std::string> RunOutputsAndRuns(const fs::path& folder) {
  std::vector<std::string> names = RunOutputsIn(folder);
  for (std::string& name : ExistingOutputsNamed(folder, {"runs"})) names.push_back(name);
  return names;
}

void CommitNewRun(const fs::path& folder) {
  TOutputTransaction output(folder, RunOutputsAndRuns);
  const fs::path scratch = output.ScratchDirectory();
  std::ofstream(scratch / "logfile.txt") << "new log";
  std::ofstream(scratch / "element-1-hydsed.xls") << "new 1";
  std::ofstream(scratch / "element-2-hydsed.xls") << "new 2";
  std::ofstream(scratch / "summary.json") << "new summary";
  fs::create_directory(scratch / "runs");
  std::ofstream(scratch / "runs" / "run-2.txt") << "new member";
  output.Commit();
}

// A commit killed (SIGKILL) before each of its steps in turn: what a reader of the folder then
// finds, and what the folder holds once the next transaction has come and gone, is exactly the
// earlier run or exactly the new one, the user's file always beside it.
TEST(OutputTransaction, ACommitKilledAtAnyStepLeavesExactlyOneCompleteRun) {
  TempDir reference;
  WriteEarlierRun(reference);
  const auto earlier = testing::FolderSnapshot(reference.path());
  CommitNewRun(reference.path());
  const auto later = testing::FolderSnapshot(reference.path());
  ASSERT_NE(earlier, later);
  EXPECT_EQ(later.at("notes.txt"), "the user's");
  EXPECT_EQ(later.count("element-3-hydsed.xls"), 0u);
  EXPECT_EQ(later.count("runs/run-1.txt"), 0u);

  std::set<std::string> seen;
  int step = 1;
  for (;; ++step) {
    TempDir dir;
    WriteEarlierRun(dir);
    const int outcome = testing::RunKilledAtCommitStep(step, [&] { CommitNewRun(dir.path()); });
    if (outcome != testing::KilledAtTheStep) {
      EXPECT_EQ(outcome, 0);
      EXPECT_EQ(testing::FolderSnapshot(dir.path()), later) << "no kill";
      break;
    }
    {
      const TOutputFolderReading reading(dir.path());
      auto read = testing::FolderSnapshot(dir.path());
      std::erase_if(read, [](const auto& file) {
        return file.first.starts_with(ScratchFolderPrefix);  // an abandoned scratch folder
      });
      EXPECT_TRUE(read == earlier || read == later) << "a reader after a kill at step " << step;
    }
    { const TOutputTransaction next(dir.path(), NoEarlierOutputs); }
    const auto after = testing::FolderSnapshot(dir.path());
    EXPECT_TRUE(after == earlier || after == later) << "killed at step " << step;
    seen.insert(after == earlier ? "earlier" : "later");
  }
  // The journal's write and rename, 1 earlier output taken away, 5 names moved in (the earlier
  // folder of one of them taken away first), the journal's and the scratch folder's removal:
  // 11 steps, each killed once.
  EXPECT_EQ(step, 12);
  EXPECT_EQ(seen, (std::set<std::string>{"earlier", "later"}));
}

// The lock file is a file of its owner's only (0600), gone when the transaction ends; a link
// planted in its place is refused and its target never created; a user who can only read the
// folder can neither open nor hold the lock: refused while the owner's run holds it, reading
// without it otherwise, and the owner's run is never held up by that user.
TEST(OutputTransaction, TheLockIsAFileOnlyItsOwnerCanOpen) {
  TempDir dir;
  const fs::path lock = dir / std::string(LockFileName);
  {
    const TOutputTransaction output(dir.path());
    struct stat info {};
    ASSERT_EQ(::lstat(lock.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));

  fs::create_symlink(dir / "target", lock);
  EXPECT_THROW(TOutputTransaction{dir.path()}, EOutputError);
  EXPECT_THROW(TOutputFolderReading{dir.path()}, EOutputError);
  EXPECT_FALSE(fs::exists(dir / "target"));
  fs::remove(lock);

  const passwd* other = ::getpwnam("nobody");
  if (::geteuid() != 0 || other == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  // The other user reads the folder while the owner holds it: refused, lock file unopened.
  {
    const TOutputTransaction owner(dir.path());
    const int outcome = testing::RunKilledAtCommitStep(0, [&] {
      if (::setuid(other->pw_uid) != 0) ::_exit(3);
      try {
        const TOutputFolderReading reading(dir.path());
      } catch (const EOutputLocked&) {
        ::_exit(4);  // opened the lock file
      } catch (const EOutputError&) {
        ::_exit(0);
      }
      ::_exit(5);  // held the lock
    });
    EXPECT_EQ(outcome, 0);
  }
  // The other user reads the free folder: meanwhile the owner's run starts and commits.
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    char byte = 0;
    if (::setuid(other->pw_uid) != 0) ::_exit(3);
    try {
      const TOutputFolderReading reading(dir.path());
      if (::write(ready[1], "r", 1) != 1 || ::read(done[0], &byte, 1) != 1) ::_exit(6);
    } catch (const EOutputError&) {
      ::_exit(4);
    }
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_FALSE(fs::exists(lock)) << "the other user made the lock file";
  EXPECT_NO_THROW({
    TOutputTransaction owner(dir.path());
    std::ofstream(owner.ScratchDirectory() / "logfile.txt") << "the owner's";
    owner.Commit();
  });
  EXPECT_EQ(::write(done[1], "d", 1), 1);
  int status = 0;
  ::waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(dir / "logfile.txt"), "the owner's");
  for (const int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// A folder kept as the failed run's replaces the earlier one in one exchange: the name never
// stands empty and never holds both.
TEST(OutputTransaction, AKeptFolderIsExchangedWithTheEarlierOneWhole) {
  TempDir dir;
  fs::create_directory(dir / "failed-run");
  dir.Write("failed-run/logfile.txt", "earlier");
  dir.Write("failed-run/element-9-hydsed.xls", "earlier");
  {
    TOutputTransaction output(dir.path());
    std::ofstream(output.ScratchDirectory() / "logfile.txt") << "new";
    output.CommitAsFolder("failed-run");
  }
  EXPECT_EQ(
      testing::FolderSnapshot(dir.path()),
      (std::map<std::string, std::string>{{"failed-run/", ""}, {"failed-run/logfile.txt", "new"}}));
}

// A journal that is not whole (not put in place by a commit) is dropped, the folder untouched;
// one naming a path outside the folder is not followed.
TEST(OutputTransaction, AJournalThatIsNotWholeIsDropped) {
  TempDir dir;
  dir.Write("logfile.txt", "earlier");
  // Records ended by NUL bytes, as a commit writes them.
  const auto journal = [](std::initializer_list<std::string_view> records) {
    std::string text;
    for (const std::string_view record : records) (text += record) += '\0';
    return text;
  };
  for (const std::string& text :
       {journal({"orvante commit journal 1", "S.orvante-run-x", "Tlogfile.txt"}),
        journal({"orvante commit journal 1", "S.orvante-run-x", "T../escape", "E"})}) {
    dir.Write(std::string(CommitJournalName), text);
    { const TOutputTransaction next(dir.path()); }
    EXPECT_EQ(testing::FolderSnapshot(dir.path()),
              (std::map<std::string, std::string>{{"logfile.txt", "earlier"}}));
  }
}

}  // namespace
}  // namespace orvante
