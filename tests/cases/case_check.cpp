// Runs one regression case with the orvante program and compares its outputs (the log, every
// element hydrograph file, the three reports, and the further files the manifest names) with
// the case's expected copies.
//
//   orvante_case_check ORVANTE CASE_DIR WORK_DIR               compare; exit 0 when they agree
//   orvante_case_check --regenerate ORVANTE CASE_DIR WORK_DIR  replace CASE_DIR/expected
//
// CASE_DIR holds catchment.txt, rainfall.txt, manifest.txt and expected/. The manifest's lines:
//   covers: <what the case exercises>          (any number of lines)
//   status: <exit status of orvante run>       (0 normal run, 1 anomaly)
//   slow: yes|no                               (read by CMake for the ctest label)
//   options: <arguments added to orvante run>  (for example --keep-filled-rills)
//   compare: <file name> ...                   (further outputs compared: summary.json,
//                                               hydrographs.csv)
//   tolerance: <file pattern> <column> <absolute> <relative>
//                                              (column 0: every number; later lines win)
//   mask: <file pattern> <text>                (a line holding the text agrees with any line
//                                               holding it: paths, the program's commit)
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tolerant_compare.h"

namespace fs = std::filesystem;
using namespace orvante::corpus;

namespace {

struct TManifest {
  int Status = 0;
  std::vector<std::string> Options;      // added to the command line of the run
  std::set<std::string> FurtherOutputs;  // compared besides the log, hydrographs and reports
  TToleranceTable Tolerances;            // and the masked lines
};

// The rest of a manifest line after its fields read so far, without the spaces around it.
std::string RestOfLine(std::istringstream& fields) {
  std::string rest;
  std::getline(fields >> std::ws, rest);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
  return rest;
}

TManifest ReadManifest(const fs::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  TManifest manifest;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "status:") {
      fields >> manifest.Status;
    } else if (key == "options:") {
      for (std::string option; fields >> option;) manifest.Options.push_back(option);
    } else if (key == "compare:") {
      for (std::string name; fields >> name;) manifest.FurtherOutputs.insert(name);
    } else if (key == "mask:") {
      TMaskedLine mask;
      fields >> mask.FilePattern;
      mask.Text = RestOfLine(fields);
      if (mask.Text.empty()) {
        throw std::runtime_error(path.string() + ":" + std::to_string(number) +
                                 ": expected \"mask: <file pattern> <text>\"");
      }
      manifest.Tolerances.Mask(mask);
    } else if (key == "tolerance:") {
      TColumnTolerance rule;
      fields >> rule.FilePattern >> rule.Column >> rule.Tolerance.Absolute >>
          rule.Tolerance.Relative;
      if (!fields) {
        throw std::runtime_error(path.string() + ":" + std::to_string(number) +
                                 ": expected \"tolerance: <file pattern> <column> <absolute> "
                                 "<relative>\"");
      }
      manifest.Tolerances.Add(rule);
    }
  }
  return manifest;
}

// The files every case is judged by: the log, the element hydrograph files and the three
// reports; a case's manifest may add further outputs.
bool IsJudgedOutput(const std::string& name, const TManifest& manifest) {
  return name == "logfile.txt" || ::fnmatch("element-*-hydsed.xls", name.c_str(), 0) == 0 ||
         name == "Orvante2010_static_output.txt" || name == "Orvante2010_static_output_table.csv" ||
         name == "Orvante2010_static_output_table.xls" || manifest.FurtherOutputs.contains(name);
}

std::set<std::string> JudgedOutputs(const fs::path& dir, const TManifest& manifest) {
  std::set<std::string> names;
  if (!fs::is_directory(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && IsJudgedOutput(name, manifest)) names.insert(name);
  }
  return names;
}

// Runs "orvante run catchment rainfall --output out --no-check OPTIONS" with standard output and
// error in files of workDir; returns the exit status (-1 when the program did not exit normally).
int RunOrvante(const fs::path& orvante, const fs::path& caseDir, const fs::path& workDir,
               const fs::path& out, const std::vector<std::string>& options) {
  const std::string program = orvante.string();
  const std::string catchment = (caseDir / "catchment.txt").string();
  const std::string rainfall = (caseDir / "rainfall.txt").string();
  const std::string output = out.string();
  const std::string stdoutPath = (workDir / "stdout.txt").string();
  const std::string stderrPath = (workDir / "stderr.txt").string();
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int o = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) ::_exit(127);
    ::dup2(o, STDOUT_FILENO);
    ::dup2(e, STDERR_FILENO);
    // --no-check: the corpus keeps the model's outputs also for the inputs that the input
    // check refuses (the circle of contributors of anomaly-element-order)
    std::vector<const char*> argv = {program.c_str(),  "run",      catchment.c_str(),
                                     rainfall.c_str(), "--output", output.c_str(),
                                     "--no-check"};
    for (const std::string& option : options) argv.push_back(option.c_str());
    argv.push_back(nullptr);
    ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  int raw = 0;
  if (::waitpid(child, &raw, 0) < 0) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

int Check(const fs::path& caseDir, const fs::path& out, int status, const TManifest& manifest) {
  int failures = 0;
  const auto fail = [&failures](const std::string& text) {
    std::cerr << text << "\n";
    ++failures;
  };
  if (status != manifest.Status) {
    fail("exit status " + std::to_string(status) + " where " + std::to_string(manifest.Status) +
         " was expected");
  }
  const auto expected = JudgedOutputs(caseDir / "expected", manifest);
  const auto written = JudgedOutputs(out, manifest);
  if (expected.empty()) fail("no expected outputs in " + (caseDir / "expected").string());
  for (const auto& name : written) {
    if (!expected.contains(name)) fail(name + ": written by the run but not expected");
  }
  for (const auto& name : expected) {
    for (const auto& difference :
         CompareFiles(caseDir / "expected" / name, out / name, manifest.Tolerances)) {
      fail(difference);
    }
  }
  return failures;
}

int Regenerate(const fs::path& caseDir, const fs::path& out, int status,
               const TManifest& manifest) {
  if (status != manifest.Status) {
    std::cerr << "exit status " << status << " where the manifest says " << manifest.Status
              << ": the expectation is left as it was (change the manifest first if the new "
                 "status is right)\n";
    return 1;
  }
  const fs::path expected = caseDir / "expected";
  fs::remove_all(expected);
  fs::create_directories(expected);
  for (const auto& name : JudgedOutputs(out, manifest)) fs::copy_file(out / name, expected / name);
  std::cout << "regenerated " << expected.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool regenerate = !args.empty() && args.front() == "--regenerate";
  if (regenerate) args.erase(args.begin());
  if (args.size() != 3) {
    std::cerr << "usage: orvante_case_check [--regenerate] ORVANTE CASE_DIR WORK_DIR\n";
    return 2;
  }
  try {
    const fs::path orvante = fs::absolute(args[0]);
    const fs::path caseDir = fs::absolute(args[1]);
    const fs::path workDir = fs::absolute(args[2]);
    const TManifest manifest = ReadManifest(caseDir / "manifest.txt");
    fs::remove_all(workDir);
    fs::create_directories(workDir);
    const fs::path out = workDir / "output";
    const int status = RunOrvante(orvante, caseDir, workDir, out, manifest.Options);
    if (regenerate) return Regenerate(caseDir, out, status, manifest);
    const int failures = Check(caseDir, out, status, manifest);
    if (failures > 0) {
      std::cerr << caseDir.filename().string() << ": " << failures
                << " difference(s); the run's files are in " << out.string() << "\n";
      return 1;
    }
    fs::remove_all(workDir);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "orvante_case_check: " << error.what() << "\n";
    return 2;
  }
}
