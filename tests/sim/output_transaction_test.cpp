// The output transaction: what a commit removes and moves, a run kept as a folder of its own,
// the scratch folder of a killed program, and the lock.
#include "sim/output_transaction.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/temp_dir.h"

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

// The names directly inside a folder.
std::set<std::string> Names(const fs::path& folder) {
  // A folder is iterated in no fixed order; the set makes the comparisons independent of it.
  // Subfolders are listed by name but not entered.
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(OutputTransaction, CommitRemovesTheEarlierOutputsByItsRuleAndMovesTheNewFilesIn) {
  struct Case {
    const char* Name;
    TEarlierOutputRemoval Removal;
    std::set<std::string> After;
  };
  // Each case pairs a removal rule with the names expected after the commit. All start from
  // element-1, logfile and notes, and add a new logfile and element-2.
  const Case cases[] = {
      {"run outputs", RemoveRunOutputs, {"element-2-hydsed.xls", "logfile.txt", "notes.txt"}},
      {"named files",
       [](const fs::path& folder) {
         // missing.txt is never created: naming an absent file must not make the commit fail.
         RemoveOutputsNamed(folder, {"notes.txt", "missing.txt"});
       },
       {"element-1-hydsed.xls", "element-2-hydsed.xls", "logfile.txt"}},
      {"nothing",
       KeepEarlierOutputs,
       {"element-1-hydsed.xls", "element-2-hydsed.xls", "logfile.txt", "notes.txt"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("element-1-hydsed.xls", "earlier");
    dir.Write("logfile.txt", "earlier");
    dir.Write("notes.txt", "the user's");
    TOutputTransaction output(dir.path(), c.Removal);
    std::ofstream(output.ScratchDirectory() / "logfile.txt") << "new";
    std::ofstream(output.ScratchDirectory() / "element-2-hydsed.xls") << "new";
    // Until Commit the earlier files are untouched, and the new ones lie in a scratch folder
    // inside the output folder itself.
    EXPECT_EQ(Names(dir.path()).size(), 4u) << c.Name;  // three files and the scratch folder

    output.Commit();

    // The transaction object is still alive here, so it is Commit, not the destructor, that has
    // taken the scratch folder away.
    EXPECT_EQ(Names(dir.path()), c.After) << c.Name;
    // This holds under KeepEarlierOutputs too: a new file replaces an earlier one of the same name
    // even when the rule removes nothing.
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
    // The inner scope ends this transaction and its lock; without it, the second transaction on
    // the same folder below would be refused with EOutputLocked.
    TOutputTransaction output(dir.path());
    std::ofstream(output.ScratchDirectory() / "logfile.txt") << "failed";
    output.CommitAsFolder("failed-run");
  }
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"failed-run", "logfile.txt"}));
  // The folder is replaced, not merged: element-9 of the previous failed run is gone.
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
  // The prefix marks a folder as scratch. It is made by hand here, with no transaction holding the
  // lock, as a killed program would leave it.
  const fs::path abandoned = dir / (std::string(ScratchFolderPrefix) + "killed");
  fs::create_directory(abandoned);
  dir.Write(abandoned.filename().string() + "/logfile.txt", "half written");
  {
    TOutputTransaction output(dir.path());
    // The constructor already clears it; no commit is needed.
    EXPECT_FALSE(fs::exists(abandoned));
  }
  EXPECT_TRUE(Names(dir.path()).empty());  // an uncommitted transaction leaves nothing
}

TEST(OutputTransaction, ASecondTransactionOnALockedFolderIsRefused) {
  TempDir dir;
  // Kept alive to the end of the test, since the lock lasts as long as the object. It also holds
  // between two objects of one process.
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
  // Both readers ended with the block above, so the exclusive lock can be had again.
  const TOutputTransaction writing(dir.path());
  EXPECT_THROW(TOutputFolderReading{dir.path()}, EOutputLocked);
  EXPECT_THROW(TOutputFolderReading{dir / "missing"}, EOutputError);
}

}  // namespace
}  // namespace orvante
