// Runs the orvante command-line program as a user does, for the tests of its subcommands.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace orvante::testing {

struct TRunResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the CLI with the arguments, each one argument as it stands (no shell between: a quote,
// a line feed or a backquote in a file name is just a character), standard output and error
// into files of a scratch folder.
inline TRunResult RunCli(const std::vector<std::string>& arguments) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("orvante-cli-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  std::vector<std::string> words{ORVANTE_CLI};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string out = (dir / "out").string();
  const std::string err = (dir / "err").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, ORVANTE_CLI, &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  int raw = 0;
  if (spawned == 0) {
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
  }
  TRunResult result{spawned == 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
  std::filesystem::remove_all(dir);
  return result;
}

inline std::string Fixture(const std::string& name) {
  return std::string(ORVANTE_FIXTURES) + "/" + name;
}
inline std::string Example(const std::string& name) {
  return std::string(ORVANTE_SOURCE_DIR) + "/examples/stress/" + name;
}

}  // namespace orvante::testing
