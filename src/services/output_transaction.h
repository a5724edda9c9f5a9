// Output folders that never mix runs. A run writes every file into a scratch folder inside
// the output folder; only when it has written everything does Commit switch the folder from
// the earlier outputs to the new ones. A run that is stopped, that fails to write a file (a
// full disk) or whose program ends before the commit leaves the earlier outputs as they were
// (the scratch folder is removed; one left by a killed program is removed by the next
// transaction on the folder).
//
// The switch is a journaled commit with roll-forward recovery:
//   1. the commit journal (.orvante-commit: the scratch folder's name, the earlier outputs
//      to take away and the new names to move in) is written and synced inside the scratch
//      folder,
//   2. one rename puts it into the output folder: this is the commit point,
//   3. the earlier outputs are moved into the scratch folder's trash and the new files and
//      folders are renamed into place, each step of which can be done again,
//   4. the journal is removed, then the scratch folder with the trash.
// A program killed before step 2 leaves the earlier outputs untouched; killed after it, the
// next transaction or reader of the folder (TOutputTransaction, TOutputFolderReading) finds
// the journal and finishes steps 3 and 4 before anything else, so every program that goes
// through this header sees exactly one complete set: the earlier one or the new one.
// Why not a generation folder switched by one rename: the output folder is the user's own,
// holds the user's files beside a run's, and is named by the user (a link to it, the folder
// itself, a mount point); swapping it (renameat2 with RENAME_EXCHANGE) would change its
// identity under the user's feet and needs a writable parent. The journal changes nothing
// but the outputs' own names.
//
// The lock: the file .orvante.lock in the output folder, created with permissions 0600 (read
// and write for its owner only) and held with flock, LOCK_EX by a transaction, LOCK_SH by a
// reader; a second run into a locked folder refuses at once. Only the user who created it
// can open it, so a user who can only read the folder can never hold (or block) its lock. A
// transaction removes it when it ends (a lock taken on a file that was removed meanwhile is
// taken again on the new one).
//
// The command line (run, and the studies calibrate, compare, ensemble, which replace only their
// own earlier files), the desktop workflow (its runs and its archives) and the Python module
// all write through it:
//   TOutputTransaction output(folder);                 // lock and scratch folder
//   options.OutputDirectory = output.ScratchDirectory();
//   ... run, write reports into output.ScratchDirectory() ...
//   output.Commit();                                   // or nothing: the earlier outputs stay
//
// Fault injection for tests: when the environment variable ORVANTE_TEST_KILL_AT_COMMIT_STEP
// holds a number k, the program kills itself with SIGKILL just before the k-th step of a
// commit (steps counted from 1: the journal's write, its rename, each move, the journal's
// removal, the scratch folder's removal). Tests run commits in child processes with k = 1, 2,
// ... to check that no kill leaves a mixed folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace orvante {

// An output folder that cannot be used: not creatable, not a folder, not writable, full, or
// locked by another run. The text names the folder or file and the cause (errno text).
class EOutputError : public EInOutError {
 public:
  using EInOutError::EInOutError;
};
class EOutputLocked : public EOutputError {
 public:
  using EOutputError::EOutputError;
};

// Puts a copy of the file source (an image a helper program drew) at target: written beside
// it and renamed over it, so that target holds its earlier content or the whole copy. Raises
// EOutputError naming target and the system's reason.
void PlaceFileCopy(const std::filesystem::path& source, const std::filesystem::path& target);

// The names of the scratch folders begin with this.
inline constexpr std::string_view ScratchFolderPrefix = ".orvante-run-";
// The lock file and the commit journal inside an output folder.
inline constexpr std::string_view LockFileName = ".orvante.lock";
inline constexpr std::string_view CommitJournalName = ".orvante-commit";
// The environment variable of the commit's fault injection (see above).
inline constexpr const char* KillAtCommitStepVariable = "ORVANTE_TEST_KILL_AT_COMMIT_STEP";

// True for the file names that belong to a run: those it writes (logfile.txt,
// element-N-hydsed.xls, the three reports Orvante2010_static_output.txt,
// Orvante2010_static_output_table.xls and .csv, summary.json, hydrographs.csv) and the graphs
// drawn from it (output.gnuplot and the orvante2008image files, services/gnuplot_script.h).
// The one list of a run's outputs: every commit of a run takes the earlier files of these
// names away, whichever client ran it.
bool IsRunOutputName(std::string_view name);

// The names in outputDir of the earlier outputs that a commit takes away (files, links or
// folders directly inside it); a new output of the same name replaces its earlier one anyway.
using TEarlierOutputs = std::function<std::vector<std::string>(const std::filesystem::path&)>;

// The earlier outputs of a run: every regular file or link whose name IsRunOutputName.
std::vector<std::string> RunOutputsIn(const std::filesystem::path& outputDir);

// The earlier outputs of a commit that only adds files (an archive, a plot): none.
std::vector<std::string> NoEarlierOutputs(const std::filesystem::path& outputDir);

// The earlier outputs of a command whose outputs have fixed names (orvante calibrate, compare,
// ensemble): those of names that are in outputDir. Other files, a run's among them, stay.
std::vector<std::string> ExistingOutputsNamed(const std::filesystem::path& outputDir,
                                              const std::vector<std::string>& names);

class TOutputTransaction {
 public:
  // Creates outputDir when missing, locks it, finishes the commit of a killed program (its
  // journal), removes the scratch folders of transactions whose program was killed, and
  // creates the scratch folder in it. earlierOutputs names what Commit takes away. Raises
  // EOutputLocked when another run (or a reader, TOutputFolderReading) holds the lock,
  // EOutputError when the folder cannot be created, is no folder, is not writable or its lock
  // file cannot be opened.
  explicit TOutputTransaction(const std::filesystem::path& outputDir,
                              TEarlierOutputs earlierOutputs = RunOutputsIn);
  // Without a Commit: removes the scratch folder; the earlier outputs stay as they were.
  ~TOutputTransaction();
  TOutputTransaction(const TOutputTransaction&) = delete;
  TOutputTransaction& operator=(const TOutputTransaction&) = delete;

  const std::filesystem::path& OutputDirectory() const { return outputDir_; }
  // The folder the run writes into.
  const std::filesystem::path& ScratchDirectory() const { return scratch_; }

  // Replaces the earlier outputs (earlierOutputs) by the files and folders of the scratch
  // folder through the commit journal (above); SIGINT and SIGTERM wait until it is done.
  // Raises EOutputError, before anything is changed, when a new file's name is taken by a
  // folder or a new folder's by something that is not a folder, or the journal cannot be
  // written (a full disk); and when a new name cannot be moved in after the commit point (the
  // journal and the scratch folder then stay, and the next transaction finishes the commit).
  void Commit();

  // Keeps the scratch folder as it is, under the name `folderName` inside the output folder;
  // a folder of that name from before is exchanged with it in one step (renameat2 with
  // RENAME_EXCHANGE) and removed afterwards, so the name always holds one whole folder. The
  // earlier outputs stay as they were. Raises EOutputError when the name is taken by a file.
  void CommitAsFolder(const std::filesystem::path& folderName);

 private:
  std::filesystem::path outputDir_;
  std::filesystem::path scratch_;  // empty once committed
  TEarlierOutputs earlierOutputs_;
  int lockFd_ = -1;
};

// A shared hold on an output folder's lock, for a command that only reads a run's outputs from
// it (orvante compare with its own -o folder): while it lives, no transaction can start on the
// folder (a run into it refuses at once), other readers can. A commit left unfinished by a
// killed program is finished first. A folder this user cannot write into and that has no lock
// file is read without the lock (no run of this user can write into it; a user who can only
// read a folder never holds up the runs of its owner). Raises EOutputLocked when a
// transaction holds the folder, EOutputError when the folder cannot be opened or its lock
// file is another user's.
class TOutputFolderReading {
 public:
  explicit TOutputFolderReading(const std::filesystem::path& folder);
  ~TOutputFolderReading();
  TOutputFolderReading(const TOutputFolderReading&) = delete;
  TOutputFolderReading& operator=(const TOutputFolderReading&) = delete;

 private:
  std::filesystem::path folder_;
  int lockFd_ = -1;
};

}  // namespace orvante
