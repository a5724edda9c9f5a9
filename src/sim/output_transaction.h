// Output folders that never mix runs. A run writes every file into a scratch folder inside
// the output folder; only when it has written everything does Commit remove the earlier
// run's outputs of the kinds a run writes and move the new files into place. A run that is
// stopped, that fails to write a file (a full disk) or whose program ends leaves the earlier
// outputs as they were (the scratch folder is removed; one left by a killed program is removed
// by the next transaction on the folder). A lock on the output folder (flock on the folder
// itself) makes a second run into the same folder refuse at once.
//
// The command line (run, and the studies calibrate, compare, ensemble, which replace only their
// own earlier files), the desktop workflow (its runs and its archives) all write through it:
//   TOutputTransaction output(folder);                 // lock and scratch folder
//   options.OutputDirectory = output.ScratchDirectory();
//   ... run, write reports into output.ScratchDirectory() ...
//   output.Commit();                                   // or nothing: the earlier outputs stay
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

// The names of the scratch folders begin with this.
inline constexpr std::string_view ScratchFolderPrefix = ".orvante-run-";

// True for the file names a run writes: logfile.txt, element-N-hydsed.xls, the three reports
// (Orvante2010_static_output.txt, Orvante2010_static_output_table.xls and .csv),
// summary.json and hydrographs.csv.
bool IsRunOutputName(std::string_view name);

// Removes from outputDir the earlier outputs that a commit replaces; raises EInOutError naming a
// file it cannot remove.
using TEarlierOutputRemoval = std::function<void(const std::filesystem::path& outputDir)>;

// The command line's removal: every regular file whose name IsRunOutputName (a file that
// cannot be removed is left; the new file of its name replaces it).
void RemoveRunOutputs(const std::filesystem::path& outputDir);

// The removal of a commit that only adds files (an archive): nothing is removed.
void KeepEarlierOutputs(const std::filesystem::path& outputDir);

// The removal of a command whose outputs have fixed names (orvante calibrate, compare,
// ensemble): each of names that is a regular file in outputDir (a file that cannot be removed
// is left; the new file of its name replaces it). Other files, a run's among them, stay.
void RemoveOutputsNamed(const std::filesystem::path& outputDir,
                        const std::vector<std::string>& names);

class TOutputTransaction {
 public:
  // Creates outputDir when missing, locks it, removes the scratch folders of transactions
  // whose program was killed, and creates the scratch folder in it. removeEarlier is what
  // Commit removes first. Raises EOutputLocked when another run (or a reader,
  // TOutputFolderReading) holds the lock, EOutputError when the folder cannot be created, is
  // no folder or is not writable.
  explicit TOutputTransaction(const std::filesystem::path& outputDir,
                              TEarlierOutputRemoval removeEarlier = RemoveRunOutputs);
  // Without a Commit: removes the scratch folder; the earlier outputs stay as they were.
  ~TOutputTransaction();
  TOutputTransaction(const TOutputTransaction&) = delete;
  TOutputTransaction& operator=(const TOutputTransaction&) = delete;

  const std::filesystem::path& OutputDirectory() const { return outputDir_; }
  // The folder the run writes into.
  const std::filesystem::path& ScratchDirectory() const { return scratch_; }

  // Replaces the earlier outputs by the files of the scratch folder: the earlier outputs are
  // removed from the output folder (removeEarlier), then each scratch file is renamed into it
  // (SIGINT and SIGTERM wait until it is done). Raises EOutputError, before anything is
  // changed, when a new file's name is taken by something that is not a file.
  void Commit();

  // Keeps the scratch folder as it is, under the name `folderName` inside the output folder
  // (a folder of that name from before is removed first); the earlier outputs stay as they
  // were. Raises EOutputError when the name is taken by a file or cannot be freed.
  void CommitAsFolder(const std::filesystem::path& folderName);

 private:
  std::filesystem::path outputDir_;
  std::filesystem::path scratch_;  // empty once committed
  TEarlierOutputRemoval removeEarlier_;
  int lockFd_ = -1;
};

// A shared hold on an output folder's lock, for a command that only reads a run's outputs from
// it (orvante compare with its own -o folder): while it lives, no transaction can start on the
// folder (a run into it refuses at once), other readers can. Raises EOutputLocked when a
// transaction holds the folder, EOutputError when the folder cannot be opened.
class TOutputFolderReading {
 public:
  explicit TOutputFolderReading(const std::filesystem::path& folder);
  ~TOutputFolderReading();
  TOutputFolderReading(const TOutputFolderReading&) = delete;
  TOutputFolderReading& operator=(const TOutputFolderReading&) = delete;

 private:
  int lockFd_ = -1;
};

}  // namespace orvante
