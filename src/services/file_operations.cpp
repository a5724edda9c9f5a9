// File and process operations of the workflow (see file_operations.h). Programs are
// started with posix_spawn: the redirection files are opened by this process and handed
// to the child as its standard output and error, and the child changes to its program's
// directory itself, so this process never changes its own working directory.
#include "services/file_operations.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/errors.h"

extern char** environ;

namespace orvante {

namespace {

// A file descriptor closed when it goes out of scope; -1 for none.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd = -1) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The file created afresh for a redirection, or none for an empty path.
int CreateRedirectionFile(const std::filesystem::path& path) {
  if (path.empty()) return -1;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    throw EInOutError("cannot create " + path.string() + ": " + std::strerror(errno));
  }
  return fd;
}

// posix_spawn's file actions, destroyed on every way out.
class TSpawnActions {
 public:
  TSpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~TSpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  TSpawnActions(const TSpawnActions&) = delete;
  TSpawnActions& operator=(const TSpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

char FoldCase(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Calls `action` with the path of every regular file of `directory` whose name matches
// `mask`, until it returns false. A missing or unreadable directory has no files.
template <typename Action>
void ForEachMatchingFile(const std::filesystem::path& directory, std::string_view mask,
                         Action action) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && MatchesMask(it->path().filename().string(), mask) &&
        !action(it->path())) {
      return;
    }
  }
}

// Starts the program with the file actions already in `actions` (plus the change to its
// directory); returns its process id.
pid_t SpawnProgram(const std::filesystem::path& programPath,
                   const std::vector<std::string>& arguments, TSpawnActions& actions) {
  const bool bareName = !programPath.has_parent_path();
  // The child changes to the program's directory before it starts, so the program file
  // is named by its absolute path.
  const std::filesystem::path program =
      bareName ? programPath : std::filesystem::absolute(programPath);
  const std::string programDirectory = program.parent_path().string();
  if (!bareName) posix_spawn_file_actions_addchdir_np(actions.get(), programDirectory.c_str());

  std::string name = programPath.filename().string();
  std::vector<std::string> texts = arguments;
  std::vector<char*> argv;
  argv.push_back(name.data());
  for (std::string& argument : texts) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int started =
      bareName ? posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ)
               : posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (started != 0) {
    throw EInOutError("cannot start " + programPath.string() + ": " + std::strerror(started));
  }
  return pid;
}

// Waits for the end of process pid; its exit status, or 128 + the signal that ended it.
int WaitForProgram(pid_t pid, const std::filesystem::path& programPath) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      throw EInOutError("lost track of " + programPath.string() + ": " + std::strerror(errno));
    }
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

int RunProgram(const std::filesystem::path& programPath, const std::vector<std::string>& arguments,
               const TRedirection& redirection) {
  const TFileDescriptor output(CreateRedirectionFile(redirection.StandardOutput));
  const TFileDescriptor errors(CreateRedirectionFile(redirection.StandardError));

  TSpawnActions actions;
  if (output.get() >= 0) posix_spawn_file_actions_adddup2(actions.get(), output.get(), 1);
  if (errors.get() >= 0) posix_spawn_file_actions_adddup2(actions.get(), errors.get(), 2);
  return WaitForProgram(SpawnProgram(programPath, arguments, actions), programPath);
}

TProgramOutput CaptureProgramOutput(const std::filesystem::path& programPath,
                                    const std::vector<std::string>& arguments) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw EInOutError("cannot start " + programPath.string() + ": " + std::strerror(errno));
  }
  TFileDescriptor readEnd(ends[0]);
  pid_t pid = 0;
  {
    const TFileDescriptor writeEnd(ends[1]);
    TSpawnActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 1);
    posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 2);
    pid = SpawnProgram(programPath, arguments, actions);
  }  // this process's write end is closed here, so the read below ends with the program
  TProgramOutput output;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(readEnd.get(), buffer, sizeof buffer);
    if (count > 0) {
      output.Text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  output.Status = WaitForProgram(pid, programPath);
  return output;
}

void StartDetachedProgram(const std::filesystem::path& programPath,
                          const std::vector<std::string>& arguments) {
  TSpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  const pid_t pid = SpawnProgram(programPath, arguments, actions);
  // The program's end is collected by a thread of its own, which then ends too.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

std::vector<std::string> MatchingFileNames(const std::filesystem::path& directory,
                                           std::string_view mask) {
  std::vector<std::string> names;
  ForEachMatchingFile(directory, mask, [&names](const std::filesystem::path& path) {
    names.push_back(path.filename().string());
    return true;
  });
  return names;
}

bool NoFileMatches(const std::filesystem::path& directory, std::string_view mask) {
  bool found = false;
  ForEachMatchingFile(directory, mask, [&found](const std::filesystem::path&) {
    found = true;
    return false;
  });
  return !found;
}

std::string ReplaceChar(std::string_view text, char from, char to) {
  std::string result(text);
  for (char& c : result) {
    if (c == from) c = to;
  }
  return result;
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Greedy matching with one backtrack point: the last "*" seen and the name position it
  // has swallowed up to.
  std::size_t n = 0;
  std::size_t m = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || FoldCase(mask[m]) == FoldCase(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace orvante
