// Killing a commit of an output folder at each of its steps (the fault injection of
// services/output_transaction.h), and what a folder holds, for the tests that no kill leaves a mix.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "services/output_transaction.h"
#include "support/temp_dir.h"

namespace orvante::testing {

// Every file under folder by its path relative to folder, with its content; a folder as its
// path with "/" and no content. The lock file is left out (it is there while a program holds
// the folder).
inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (name == LockFileName) continue;
    if (entry.is_directory()) {
      files[name + "/"] = "";
    } else {
      files[name] = ReadFile(entry.path());
    }
  }
  return files;
}

// The outcome of a child process that runs a commit with the kill step set.
inline constexpr int KilledAtTheStep = -1;

// Runs body in a child process whose commits kill it just before their step-th step; body
// either returns (the child then ends with status 0; 2 when body raised) or replaces the
// process (exec). Returns KilledAtTheStep when the child was killed by SIGKILL, otherwise its
// exit status.
inline int RunKilledAtCommitStep(int step, const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv(KillAtCommitStepVariable, std::to_string(step).c_str(), 1);
    try {
      body();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return KilledAtTheStep;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace orvante::testing
