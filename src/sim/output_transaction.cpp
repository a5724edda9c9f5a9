// The output transaction of a run (see output_transaction.h).
#include "sim/output_transaction.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace orvante {

namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the six X with characters that make the name unique. The part before them must
// stay equal to ScratchFolderPrefix, or the next transaction would not recognise a folder left
// behind.
constexpr const char* ScratchPattern = ".orvante-run-XXXXXX";

// The fixed names of a run's outputs; the hydrograph files are element-N-hydsed.xls.
constexpr std::array<std::string_view, 6> FixedOutputNames{
    "logfile.txt",
    "Orvante2010_static_output.txt",
    "Orvante2010_static_output_table.xls",
    "Orvante2010_static_output_table.csv",
    "summary.json",
    "hydrographs.csv",
};

// Reads errno, so it must be called right after the failing call, before another library call can
// change the value.
std::string Cause() {
  return std::strerror(errno);
}

// SIGINT and SIGTERM held back while it lives (they are delivered afterwards).
class TSignalsHeld {
 public:
  TSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The earlier mask is saved and put back by the destructor, so a signal the caller had already
    // blocked stays blocked afterwards.
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Removes the scratch folders in outputDir (the caller holds its lock, so none is in use: each
// was left by a program that ended without removing it).
void RemoveAbandonedScratchFolders(const fs::path& outputDir) {
  std::error_code error;
  // With the error argument, a folder that cannot be listed gives an empty loop instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(outputDir, error)) {
    std::error_code ignored;
    if (entry.path().filename().string().starts_with(ScratchFolderPrefix) &&
        entry.is_directory(ignored)) {
      fs::remove_all(entry.path(), ignored);
    }
  }
}

// Opens folder and takes its lock: LOCK_EX for a transaction, LOCK_SH for a reader; never
// waits. Returns the descriptor that holds the lock (closing it releases the lock). Raises
// EOutputLocked when a transaction (or, for LOCK_EX, a reader) holds it, EOutputError when
// the folder cannot be opened or locked.
int LockOutputFolder(const fs::path& folder, int mode) {
  // O_DIRECTORY refuses anything that is not a folder; O_CLOEXEC keeps a program started meanwhile
  // from inheriting the descriptor and holding the lock on.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    throw EOutputError(std::string(mode == LOCK_EX ? "cannot write into" : "cannot read") +
                       " the output folder " + folder.string() + ": " + Cause());
  }
  if (::flock(fd, mode | LOCK_NB) != 0) {
    // errno is read twice before close, which may overwrite it.
    const bool locked = errno == EWOULDBLOCK;
    const std::string cause = Cause();
    ::close(fd);
    if (locked) {
      throw EOutputLocked("another run is writing into the output folder " + folder.string() +
                          "; wait for it to end or choose another folder");
    }
    throw EOutputError("cannot lock the output folder " + folder.string() + ": " + cause);
  }
  return fd;
}

}  // namespace

void RemoveOutputsNamed(const fs::path& outputDir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::error_code error;
    // Both calls report through error rather than throw, so one file that resists does not keep
    // the later names from being tried.
    if (fs::is_regular_file(outputDir / name, error)) fs::remove(outputDir / name, error);
  }
}

void RemoveRunOutputs(const fs::path& outputDir) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(outputDir, error)) {
    const std::string name = entry.path().filename().string();
    if (IsRunOutputName(name) && entry.is_regular_file(error)) fs::remove(entry.path(), error);
  }
}

void KeepEarlierOutputs(const fs::path&) {}

bool IsRunOutputName(std::string_view name) {
  for (const std::string_view fixed : FixedOutputNames) {
    if (name == fixed) return true;
  }
  constexpr std::string_view prefix = "element-";
  constexpr std::string_view suffix = "-hydsed.xls";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  // For element-12-hydsed.xls the length is 21 - 8 - 11 = 2, giving "12". In element-hydsed.xls
  // prefix and suffix share a dash: the length wraps round to a huge value, substr cuts it to
  // "hydsed.xls", and the digit test refuses it.
  const std::string_view number =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (number.empty()) return false;
  for (std::size_t i = 0; i < number.size(); ++i) {
    // A minus counts only in front of at least one more character: "-5" passes, "-" alone does
    // not.
    const bool sign = i == 0 && number[i] == '-' && number.size() > 1;
    if (!sign && (number[i] < '0' || number[i] > '9')) return false;
  }
  return true;
}

TOutputTransaction::TOutputTransaction(const fs::path& outputDir,
                                       TEarlierOutputRemoval removeEarlier)
    : outputDir_(outputDir), removeEarlier_(std::move(removeEarlier)) {
  std::error_code error;
  fs::create_directories(outputDir_, error);
  if (error) {
    throw EOutputError("cannot create the output folder " + outputDir_.string() + ": " +
                       error.message());
  }
  if (!fs::is_directory(outputDir_, error)) {
    throw EOutputError("the output folder " + outputDir_.string() + " is not a folder");
  }
  lockFd_ = LockOutputFolder(outputDir_, LOCK_EX);
  // Needs the lock taken above, and must precede mkdtemp, or it would delete this transaction's
  // own scratch folder.
  RemoveAbandonedScratchFolders(outputDir_);
  // mkdtemp writes the final name into this buffer, hence a modifiable string.
  std::string pattern = (outputDir_ / ScratchPattern).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    // The destructor does not run when a constructor throws, so the lock is released here by hand.
    const std::string cause = Cause();
    ::close(lockFd_);
    lockFd_ = -1;
    throw EOutputError("cannot write into the output folder " + outputDir_.string() + ": " + cause);
  }
  scratch_ = pattern;
}

TOutputTransaction::~TOutputTransaction() {
  std::error_code ignored;
  // The scratch folder goes while the lock is still held, so no other transaction meets it half
  // removed. After a commit scratch_ is empty and this is skipped.
  if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

void TOutputTransaction::Commit() {
  std::vector<fs::path> newFiles;
  // The names are collected and checked in a first pass, because the renames below change the
  // folder being listed and a refusal must come before the earlier outputs are touched.
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch_)) {
    newFiles.push_back(entry.path().filename());
    std::error_code error;
    const fs::path target = outputDir_ / newFiles.back();
    if (fs::exists(target, error) && !fs::is_regular_file(target, error)) {
      throw EOutputError("cannot write " + target.string() +
                         ": the name is taken by something that is not a file");
    }
  }
  const TSignalsHeld held;
  // Must run before the renames: new files often bear the names it removes.
  removeEarlier_(outputDir_);
  for (const fs::path& name : newFiles) {
    // Scratch and target lie in the same output folder, so this moves a directory entry without
    // copying data, and replaces a file of that name that the removal left.
    if (std::rename((scratch_ / name).c_str(), (outputDir_ / name).c_str()) != 0) {
      throw EOutputError("cannot move " + (scratch_ / name).string() + " into place: " + Cause());
    }
  }
  std::error_code error;
  // A failure here is ignored, since the new files are already in place.
  fs::remove_all(scratch_, error);
  scratch_.clear();
}

void TOutputTransaction::CommitAsFolder(const fs::path& folderName) {
  const fs::path target = outputDir_ / folderName;
  std::error_code error;
  if (fs::exists(target, error) && !fs::is_directory(target, error)) {
    throw EOutputError("cannot keep the run's files in " + target.string() +
                       ": the name is taken by something that is not a folder");
  }
  const TSignalsHeld held;
  // A missing target is no error. An existing one must go, because rename cannot replace a folder
  // that has contents. removeEarlier_ is not called on this path.
  fs::remove_all(target, error);
  if (error) {
    throw EOutputError("cannot remove the earlier folder " + target.string() + ": " +
                       error.message());
  }
  if (std::rename(scratch_.c_str(), target.c_str()) != 0) {
    throw EOutputError("cannot keep the run's files in " + target.string() + ": " + Cause());
  }
  scratch_.clear();
}

TOutputFolderReading::TOutputFolderReading(const fs::path& folder)
    : lockFd_(LockOutputFolder(folder, LOCK_SH)) {}

// The constructor throws unless it obtained the lock, so the descriptor is valid here without a
// test.
TOutputFolderReading::~TOutputFolderReading() {
  ::close(lockFd_);  // releases the lock
}

}  // namespace orvante
