// Runs the orvante command-line program as a user does, for the tests of its subcommands.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Runs the CLI with the arguments (each single-quoted for the shell).
inline TRunResult RunCli(const std::vector<std::string>& arguments) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("orvante-cli-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  std::string command = std::string("'") + ORVANTE_CLI + "'";
  for (const auto& argument : arguments) command += " '" + argument + "'";
  command += " > '" + (dir / "out").string() + "' 2> '" + (dir / "err").string() + "'";
  const int raw = std::system(command.c_str());
  TRunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir / "out"), Slurp(dir / "err")};
  std::filesystem::remove_all(dir);
  return result;
}

inline std::string Fixture(const std::string& name) {
  return std::string(ORVANTE_FIXTURES) + "/" + name;
}
inline std::string Example(const std::string& name) {
  return std::string(ORVANTE_SOURCE_DIR) + "/examples/" + name;
}

}  // namespace orvante::testing
