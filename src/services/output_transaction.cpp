// The output transaction of a run: the lock file, the scratch folder and the journaled commit
// (see output_transaction.h).
#include "services/output_transaction.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/file_writing.h"
#include "reports/report_files.h"
#include "services/gnuplot_script.h"

namespace orvante {

namespace {

namespace fs = std::filesystem;

constexpr const char* ScratchPattern = ".orvante-run-XXXXXX";
// Inside the scratch folder during a commit: the earlier outputs taken away, removed with it.
constexpr std::string_view TrashFolderName = ".orvante-replaced";
// Tries to take a lock whose file another holder removed at the moment it was opened.
constexpr int LockAttempts = 8;
constexpr mode_t OwnerOnly = S_IRUSR | S_IWUSR;

// The commit journal: a magic record, then records of a kind letter and a name, each ended by
// a NUL byte (a file name can hold any other byte): S the scratch folder, T an earlier output
// taken away, N a new output moved in, and E, the end.
constexpr std::string_view JournalMagic = "orvante commit journal 1";
constexpr char ScratchRecord = 'S';
constexpr char TakenRecord = 'T';
constexpr char NewRecord = 'N';
constexpr char EndRecord = 'E';

// The fixed names of a run's outputs; the hydrograph files are element-N-hydsed.xls.
constexpr std::array<std::string_view, 6> FixedOutputNames{
    "logfile.txt",
    "Orvante2010_static_output.txt",
    "Orvante2010_static_output_table.xls",
    "Orvante2010_static_output_table.csv",
    "summary.json",
    "hydrographs.csv",
};

std::string Cause(int error = errno) {
  return std::strerror(error);
}

// SIGINT and SIGTERM held back while it lives (they are delivered afterwards).
class TSignalsHeld {
 public:
  TSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Counts the steps of a commit that change the folder; kills the program before the step
// that KillAtCommitStepVariable names (tests only: the variable is never set otherwise).
class TCommitSteps {
 public:
  TCommitSteps() {
    if (const char* text = std::getenv(KillAtCommitStepVariable)) killAt_ = std::atoi(text);
  }
  void Next() {
    if (++step_ == killAt_) ::raise(SIGKILL);
  }

 private:
  int killAt_ = 0;
  int step_ = 0;
};

// True when something (a file, a link, a folder) has the name path.
bool Present(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// True when path is a folder itself (not a link to one).
bool IsRealFolder(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A name a journal may hold: one component of a path inside the output folder.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

struct TCommitJournal {
  std::string Scratch;             // the scratch folder's name
  std::vector<std::string> Taken;  // earlier outputs taken away
  std::vector<std::string> New;    // names moved in from the scratch folder
};

std::string JournalText(const TCommitJournal& journal) {
  std::string text(JournalMagic);
  text += '\0';
  const auto add = [&text](char kind, const std::string& name) {
    text += kind;
    text += name;
    text += '\0';
  };
  add(ScratchRecord, journal.Scratch);
  for (const std::string& name : journal.Taken) add(TakenRecord, name);
  for (const std::string& name : journal.New) add(NewRecord, name);
  add(EndRecord, "");
  return text;
}

// Reads the journal text; false when it is not a whole journal of plain names.
bool ParseJournal(const std::string& text, TCommitJournal& journal) {
  std::vector<std::string_view> records;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\0', at);
    if (end == std::string::npos) return false;
    records.emplace_back(text.data() + at, end - at);
    at = end + 1;
  }
  if (records.size() < 3 || records.front() != JournalMagic ||
      records.back() != std::string_view(&EndRecord, 1)) {
    return false;
  }
  for (std::size_t i = 1; i + 1 < records.size(); ++i) {
    const std::string_view record = records[i];
    const std::string name(record.substr(1));
    if (record.empty() || !IsPlainName(name)) return false;
    switch (record.front()) {
      case ScratchRecord:
        if (!name.starts_with(ScratchFolderPrefix)) return false;
        journal.Scratch = name;
        break;
      case TakenRecord:
        journal.Taken.push_back(name);
        break;
      case NewRecord:
        journal.New.push_back(name);
        break;
      default:
        return false;
    }
  }
  return !journal.Scratch.empty();
}

// Syncs the folder's entries (the renames in it) to the disk; a failure is no reason to stop.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes text into the new file path (created, never a link followed) and syncs it. Raises
// EOutputError naming path and the cause.
void WriteSyncedFile(const fs::path& path, const std::string& text) {
  try {
    TFileWriter file(path, TFileCreation::Exclusive);
    file.Write(text);
    file.Sync();
    file.Close();
  } catch (const EInOutError& error) {
    throw EOutputError(error.what());
  }
}

// Steps 3 and 4 of a commit (output_transaction.h) for the journal in outputDir, from wherever
// an earlier attempt stopped: takes away the earlier outputs into the trash, moves the new
// names in (a folder of a new folder's name goes to the trash first), removes the journal and
// the scratch folder. Raises EOutputError when a new name cannot be moved in (the journal
// stays, so the next transaction tries again).
void FinishCommit(const fs::path& outputDir, const TCommitJournal& journal, TCommitSteps& steps) {
  const fs::path scratch = outputDir / journal.Scratch;
  const fs::path trash = scratch / TrashFolderName;
  ::mkdir(scratch.c_str(), S_IRWXU);  // when a power cut lost it with the new files in place
  ::mkdir(trash.c_str(), S_IRWXU);
  for (const std::string& name : journal.Taken) {
    steps.Next();
    if (Present(outputDir / name)) ::rename((outputDir / name).c_str(), (trash / name).c_str());
  }
  for (const std::string& name : journal.New) {
    const fs::path from = scratch / name;
    const fs::path to = outputDir / name;
    if (!Present(from)) continue;  // moved in by the earlier attempt
    if (IsRealFolder(from) && IsRealFolder(to)) {
      steps.Next();
      if (::rename(to.c_str(), (trash / name).c_str()) != 0) {
        throw EOutputError("cannot replace the earlier folder " + to.string() + ": " + Cause());
      }
    }
    steps.Next();
    if (::rename(from.c_str(), to.c_str()) != 0) {
      throw EOutputError("cannot move " + from.string() + " into place: " + Cause());
    }
  }
  SyncFolder(outputDir);
  steps.Next();
  ::unlink((outputDir / CommitJournalName).c_str());
  steps.Next();
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

// Finishes the commit whose journal a killed program left in outputDir (the caller holds the
// folder's lock exclusively). A journal that is not whole was never put in place by a commit
// and is removed.
void RecoverUnfinishedCommit(const fs::path& outputDir) {
  const fs::path path = outputDir / CommitJournalName;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  TCommitJournal journal;
  std::string text;
  if (S_ISREG(info.st_mode)) {
    std::ifstream file(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  if (!ParseJournal(text, journal)) {
    ::unlink(path.c_str());
    return;
  }
  const TSignalsHeld held;
  TCommitSteps steps;
  FinishCommit(outputDir, journal, steps);
}

// Removes the scratch folders in outputDir (the caller holds its lock, so none is in use: each
// was left by a program that ended without removing it).
void RemoveAbandonedScratchFolders(const fs::path& outputDir) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(outputDir, error)) {
    std::error_code ignored;
    if (entry.path().filename().string().starts_with(ScratchFolderPrefix) &&
        entry.is_directory(ignored)) {
      fs::remove_all(entry.path(), ignored);
    }
  }
}

// Why the lock file at path cannot be opened (errno set by open).
std::string LockFileProblem(const fs::path& path) {
  const int error = errno;
  if (error == ELOOP) return "its lock file " + path.string() + " is a link";
  if (error == EACCES) {
    return "its lock file " + path.string() + " (" + Cause(error) +
           "): only the user who holds it can open it; when no run of that user is under way "
           "the folder's owner can remove it";
  }
  return path.string() + ": " + Cause(error);
}

// What LockOutputFolder returns to a reader of a folder that it cannot write into and that has
// no lock file: it reads the folder without the lock (no run of this user can write into it,
// and the runs of those who can are not held up by it).
constexpr int ReadWithoutLock = -1;

// Opens the lock file of folder and takes its lock: LOCK_EX for a transaction, LOCK_SH for a
// reader; never waits. Returns the descriptor that holds the lock (closing it releases the
// lock), or ReadWithoutLock. Raises EOutputLocked when a transaction (or, for LOCK_EX, a
// reader) holds it, EOutputError when the lock file cannot be opened or locked.
int LockOutputFolder(const fs::path& folder, int mode) {
  const fs::path path = folder / LockFileName;
  const std::string refusal = std::string(mode == LOCK_EX ? "cannot write into" : "cannot read") +
                              " the output folder " + folder.string() + ": ";
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, OwnerOnly);
    if (fd < 0 && mode == LOCK_SH && (errno == EACCES || errno == EROFS) && !Present(path)) {
      return ReadWithoutLock;
    }
    if (fd < 0) throw EOutputError(refusal + LockFileProblem(path));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      throw EOutputError(refusal + "its lock file " + path.string() + " is not a file");
    }
    if ((opened.st_mode & (S_IRWXG | S_IRWXO)) != 0) ::fchmod(fd, OwnerOnly);
    if (::flock(fd, mode | LOCK_NB) != 0) {
      const bool locked = errno == EWOULDBLOCK;
      const std::string cause = Cause();
      ::close(fd);
      if (locked) {
        throw EOutputLocked("another run is writing into the output folder " + folder.string() +
                            "; wait for it to end or choose another folder");
      }
      throw EOutputError("cannot lock the output folder " + folder.string() + ": " + cause);
    }
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      return fd;
    }
    ::close(fd);  // its holder removed it when it ended: lock the file that has the name now
  }
  throw EOutputError("cannot lock the output folder " + folder.string() +
                     ": its lock file keeps changing");
}

// Releases the lock held by fd and removes the lock file when no one else holds it.
void UnlockOutputFolder(const fs::path& folder, int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink((folder / LockFileName).c_str());
  ::close(fd);
}

}  // namespace

std::vector<std::string> ExistingOutputsNamed(const fs::path& outputDir,
                                              const std::vector<std::string>& names) {
  std::vector<std::string> present;
  for (const std::string& name : names) {
    if (Present(outputDir / name)) present.push_back(name);
  }
  return present;
}

std::vector<std::string> RunOutputsIn(const fs::path& outputDir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(outputDir, error)) {
    std::string name = entry.path().filename().string();
    if (IsRunOutputName(name) && !IsRealFolder(entry.path())) names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> NoEarlierOutputs(const fs::path&) {
  return {};
}

bool IsRunOutputName(std::string_view name) {
  for (const std::string_view fixed : FixedOutputNames) {
    if (name == fixed) return true;
  }
  if (name == GraphScriptFileName) return true;
  for (const std::string_view image : GraphImageFileNames) {
    if (!image.empty() && name == image) return true;
  }
  constexpr std::string_view prefix = "element-";
  constexpr std::string_view suffix = "-hydsed.xls";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const std::string_view number =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (number.empty()) return false;
  for (std::size_t i = 0; i < number.size(); ++i) {
    const bool sign = i == 0 && number[i] == '-' && number.size() > 1;
    if (!sign && (number[i] < '0' || number[i] > '9')) return false;
  }
  return true;
}

TOutputTransaction::TOutputTransaction(const fs::path& outputDir, TEarlierOutputs earlierOutputs)
    : outputDir_(outputDir), earlierOutputs_(std::move(earlierOutputs)) {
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
  try {
    RecoverUnfinishedCommit(outputDir_);
  } catch (...) {
    UnlockOutputFolder(outputDir_, lockFd_);
    throw;
  }
  RemoveAbandonedScratchFolders(outputDir_);
  std::string pattern = (outputDir_ / ScratchPattern).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    const std::string cause = Cause();
    UnlockOutputFolder(outputDir_, lockFd_);
    lockFd_ = -1;
    throw EOutputError("cannot write into the output folder " + outputDir_.string() + ": " + cause);
  }
  scratch_ = pattern;
}

TOutputTransaction::~TOutputTransaction() {
  std::error_code ignored;
  if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  if (lockFd_ >= 0) UnlockOutputFolder(outputDir_, lockFd_);
}

void TOutputTransaction::Commit() {
  TCommitJournal journal{.Scratch = scratch_.filename().string(), .Taken = {}, .New = {}};
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch_)) {
    const std::string name = entry.path().filename().string();
    if (name == CommitJournalName || name == TrashFolderName) continue;
    const fs::path target = outputDir_ / name;
    const bool folder = IsRealFolder(entry.path());
    if (Present(target) && IsRealFolder(target) != folder) {
      throw EOutputError("cannot write " + target.string() + ": the name is taken by " +
                         "something that is not a " + (folder ? "folder" : "file"));
    }
    journal.New.push_back(name);
  }
  for (std::string& name : earlierOutputs_(outputDir_)) {
    const bool own = name == LockFileName || name == CommitJournalName ||
                     name.starts_with(ScratchFolderPrefix) || !IsPlainName(name);
    if (!own && std::find(journal.New.begin(), journal.New.end(), name) == journal.New.end()) {
      journal.Taken.push_back(std::move(name));
    }
  }
  const TSignalsHeld held;
  TCommitSteps steps;
  const fs::path pending = scratch_ / CommitJournalName;
  steps.Next();
  WriteSyncedFile(pending, JournalText(journal));
  steps.Next();
  if (::rename(pending.c_str(), (outputDir_ / CommitJournalName).c_str()) != 0) {
    throw EOutputError("cannot write into the output folder " + outputDir_.string() + ": " +
                       Cause());
  }
  SyncFolder(outputDir_);
  // From here on the scratch folder belongs to the journal: when a step fails, both stay for
  // the next transaction to finish the commit.
  scratch_.clear();
  FinishCommit(outputDir_, journal, steps);
}

void TOutputTransaction::CommitAsFolder(const fs::path& folderName) {
  const fs::path target = outputDir_ / folderName;
  if (Present(target) && !IsRealFolder(target)) {
    throw EOutputError("cannot keep the run's files in " + target.string() +
                       ": the name is taken by something that is not a folder");
  }
  const TSignalsHeld held;
  if (::renameat2(AT_FDCWD, scratch_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    scratch_.clear();
    return;
  }
  // The earlier folder takes the scratch folder's name and goes with it.
  if (errno != EEXIST ||
      ::renameat2(AT_FDCWD, scratch_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    throw EOutputError("cannot keep the run's files in " + target.string() + ": " + Cause());
  }
  std::error_code ignored;
  fs::remove_all(scratch_, ignored);
  scratch_.clear();
}

TOutputFolderReading::TOutputFolderReading(const fs::path& folder)
    : folder_(folder), lockFd_(LockOutputFolder(folder, LOCK_SH)) {
  if (lockFd_ == ReadWithoutLock || !Present(folder_ / CommitJournalName)) return;
  // A killed program's commit is finished under the exclusive lock, which no other reader
  // holds while the journal is there (each finishes it first).
  try {
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
      throw EOutputLocked("another program is finishing a commit into the output folder " +
                          folder_.string() + "; try again");
    }
    RecoverUnfinishedCommit(folder_);
    if (::flock(lockFd_, LOCK_SH | LOCK_NB) != 0) {
      throw EOutputLocked("another run is writing into the output folder " + folder_.string() +
                          "; wait for it to end or choose another folder");
    }
  } catch (...) {
    ::close(lockFd_);
    throw;
  }
}

TOutputFolderReading::~TOutputFolderReading() {
  if (lockFd_ != ReadWithoutLock) UnlockOutputFolder(folder_, lockFd_);
}

void PlaceFileCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::ifstream file(source, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  try {
    WriteFileReplacing(target, bytes);
  } catch (const EInOutError& error) {
    throw EOutputError(error.what());
  }
}

}  // namespace orvante
