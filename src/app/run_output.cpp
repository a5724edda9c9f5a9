// A run into its output folder through a scratch folder, under a lock (see run_output.h).
#include "app/run_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "app/file_operations.h"
#include "base/errors.h"

namespace orvante {

namespace {

// Folder inside the output folder that receives the files of the run under way.
constexpr const char* ScratchFolder = ".run-in-progress";

// An exclusive lock on a folder (flock on the folder itself, so no lock file appears among
// the outputs), released when this object goes out of scope or the process ends.
class TFolderLock {
 public:
  explicit TFolderLock(const std::filesystem::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
      throw EInOutError("Cannot open the output folder " + folder.string() + ": " +
                        std::strerror(errno));
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd_);
      if (error == EWOULDBLOCK) {
        throw EInOutError("The output folder " + folder.string() +
                          " is in use by another run; wait for its end or choose another folder");
      }
      throw EInOutError("Cannot lock the output folder " + folder.string() + ": " +
                        std::strerror(error));
    }
  }
  ~TFolderLock() { ::close(fd_); }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  int fd_;
};

// Removes a folder and everything in it when it goes out of scope (a scratch folder that must
// not outlive the run on any way out).
class TRemovedFolder {
 public:
  explicit TRemovedFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~TRemovedFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TRemovedFolder(const TRemovedFolder&) = delete;
  TRemovedFolder& operator=(const TRemovedFolder&) = delete;

 private:
  std::filesystem::path folder_;
};

// Raises EInOutError for a failed file-system operation `what` on `path`.
void Check(const std::error_code& ec, const std::string& what, const std::filesystem::path& path) {
  if (ec) throw EInOutError("Cannot " + what + " " + path.string() + ": " + ec.message());
}

// Moves every file of `from` into `to`, replacing files of the same name.
void MoveFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path target = to / it->path().filename();
    std::error_code moved;
    std::filesystem::rename(it->path(), target, moved);
    Check(moved, "move the run's file into", target);
  }
  Check(ec, "read the run's folder", from);
}

}  // namespace

void CleanRunOutputs(const std::filesystem::path& outputDir) {
  if (NoFileMatches(outputDir, "*.XLS")) return;
  for (const char* mask : {"*.XLS", "*.txt", "*.gnuplot"}) DeleteMatchingFiles(outputDir, mask);
}

TRunResult RunIntoOutputFolder(const TCatchment& catchment, const TEvent& event,
                               const std::filesystem::path& outputDir, TRunOptions options) {
  std::error_code ec;
  std::filesystem::create_directories(outputDir, ec);
  Check(ec, "create the output folder", outputDir);
  const TFolderLock lock(outputDir);

  // A scratch folder left by a run that did not end (the program was killed) goes first.
  const std::filesystem::path scratch = outputDir / ScratchFolder;
  std::filesystem::remove_all(scratch, ec);
  Check(ec, "remove the unfinished run's folder", scratch);
  std::filesystem::create_directory(scratch, ec);
  Check(ec, "create the run's folder", scratch);
  const TRemovedFolder removed(scratch);

  options.OutputDirectory = scratch;
  TRunResult result = RunModel(catchment, event, options);
  if (result.Normal) {
    CleanRunOutputs(outputDir);
    MoveFiles(scratch, outputDir);
    result.LogPath = outputDir / "logfile.txt";
  } else if (!result.Stopped) {
    const std::filesystem::path failed = outputDir / FailedRunFolder;
    std::filesystem::remove_all(failed, ec);
    Check(ec, "remove the earlier failed run's folder", failed);
    std::filesystem::rename(scratch, failed, ec);
    Check(ec, "keep the failed run's files in", failed);
    result.LogPath = failed / "logfile.txt";
  } else {
    result.LogPath.clear();
  }
  if (result.Simulation) result.Simulation->OutputDirectory = outputDir;
  return result;
}

}  // namespace orvante
