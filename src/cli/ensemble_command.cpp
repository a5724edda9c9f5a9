// orvante ensemble CATCHMENT RAINFALL --design DESIGN.json --runs N --seed S -o DIR: runs the
// catchment N times with parameters sampled from the design, on --threads threads and, under
// an MPI launcher (mpirun -np P), on P processes; rank 0 gathers the members in index order
// and writes runs.csv, bands.csv, sensitivity.csv, ensemble.json and bands.png in DIR. The
// outputs depend only on the inputs, the design, N and S, never on P or the threads.
//
// Every completed member goes to DIR/ensemble.journal at once; SIGINT or SIGTERM stops the
// members at their next step, runs.csv and ensemble.json then report the completed ones, and
// --resume continues the ensemble from the journal. Exit status 0 for a complete ensemble (its
// anomalies counted in the outputs), 1 when no member ended normally or an output could not be
// written, 2 for unusable arguments or input, 128 + the signal number when interrupted.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

#include "app/file_operations.h"
#include "base/errors.h"
#include "cli/commands.h"
#include "cli/input_loading.h"
#include "cli/stop_signals.h"
#include "mpi/process_group.h"
#include "reports/report_files.h"
#include "studies/ensemble.h"
#include "studies/ensemble_journal.h"
#include "studies/ensemble_outputs.h"
#include "studies/parallel.h"

namespace orvante::cli {

namespace {

namespace fs = std::filesystem;

struct TEnsembleOptions {
  std::string Catchment, Rainfall, Design, OutputDir;
  std::size_t Runs = 0;
  std::uint64_t Seed = 1;
  int Threads = 0;  // 0: every core
  bool KeepRuns = false;
  bool Resume = false;
  bool Quiet = false;  // --quiet: no counts on standard output, no progress
  std::string Gnuplot = "gnuplot";
};

// The output files of an ensemble, replaced as a whole when it starts afresh.
constexpr const char* RunsFile = "runs.csv";
constexpr const char* BandsFile = "bands.csv";
constexpr const char* SensitivityFile = "sensitivity.csv";
constexpr const char* SummaryFile = "ensemble.json";
constexpr const char* PlotScriptFile = "bands.gnuplot";
constexpr const char* PlotFile = "bands.png";
constexpr const char* RunsFolder = "runs";
constexpr int StatusUnusable = 2;

// What every process prepares alike from the arguments and the input files.
struct TPreparedEnsemble {
  LoadedInputs Inputs;
  TEnsembleDesign Design;
  std::vector<std::vector<double>> Values;
  std::string Identity;
};

// Reads the inputs and the design and samples the values. False after a message.
bool Prepare(const TEnsembleOptions& options, bool speaks, TPreparedEnsemble& prepared) {
  std::ostringstream quiet;
  std::ostream& messages = speaks ? std::cerr : quiet;
  auto* saved = std::cerr.rdbuf();
  if (!speaks) std::cerr.rdbuf(quiet.rdbuf());
  const bool loaded = LoadInputs("ensemble", options.Catchment, options.Rainfall, prepared.Inputs);
  std::cerr.rdbuf(saved);
  if (!loaded) return false;
  try {
    std::ifstream file(options.Design, std::ios::binary);
    if (!file) throw EInOutError("Cannot read the design " + options.Design);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    prepared.Design = ParseEnsembleDesign(text, options.Design);
    CheckDesignElements(prepared.Design, *prepared.Inputs.Catchment);
    prepared.Values = SampleDesign(prepared.Design, options.Runs, options.Seed);
    prepared.Identity =
        JournalIdentity(options.Seed, options.Runs, prepared.Design.Canonical,
                        FileFingerprint(options.Catchment), FileFingerprint(options.Rainfall));
  } catch (const std::exception& error) {
    messages << "orvante ensemble: " << error.what() << "\n";
    return false;
  }
  return true;
}

// Rank 0's output directory, ready for the members: a new journal (earlier outputs removed),
// or the journal of an interrupted ensemble when resuming. Returns the members it holds.
std::vector<TEnsembleRun> PrepareOutputDirectory(const TEnsembleOptions& options,
                                                 const TPreparedEnsemble& prepared,
                                                 std::unique_ptr<TJournalWriter>& journal) {
  const fs::path dir = options.OutputDir;
  const fs::path journalPath = dir / JournalFileName;
  std::error_code failure;
  fs::create_directories(dir, failure);
  if (failure) {
    throw EInOutError("Cannot create the output directory " + dir.string() + ": " +
                      failure.message());
  }
  const bool interrupted = fs::exists(journalPath);
  if (options.Resume && interrupted) {
    TJournalContents contents = ReadJournal(journalPath, prepared.Identity, options.Runs,
                                            prepared.Design.Parameters.size());
    journal = std::make_unique<TJournalWriter>(journalPath, contents.CompleteBytes);
    return std::move(contents.Runs);
  }
  if (interrupted) {
    throw EOrvanteError(dir.string() +
                        " holds an interrupted ensemble: give --resume to continue it, or "
                        "another output directory");
  }
  if (options.Resume) {
    std::cerr << "orvante ensemble: no interrupted ensemble in " << dir.string()
              << ": starting afresh\n";
  }
  for (const char* name :
       {RunsFile, BandsFile, SensitivityFile, SummaryFile, PlotScriptFile, PlotFile}) {
    fs::remove(dir / name);
  }
  fs::remove_all(dir / RunsFolder);
  journal = std::make_unique<TJournalWriter>(journalPath, prepared.Identity);
  return {};
}

// Draws bands.png with gnuplot from bands.csv in dir. False after a message.
bool DrawBands(const TEnsembleOptions& options, std::size_t normalRuns) {
  const fs::path dir = fs::absolute(options.OutputDir);
  const std::string scratchImage = std::string(PlotFile) + ".part";
  WriteFileReplacing(dir / PlotScriptFile, BandsGnuplotScript(BandsFile, scratchImage, normalRuns));
  std::string cd = "cd '";
  for (char c : dir.string()) cd += c == '\'' ? std::string("''") : std::string(1, c);
  cd += "'";
  int status = -1;
  try {
    status = RunProgram(options.Gnuplot, {"-e", cd, (dir / PlotScriptFile).string()});
  } catch (const EOrvanteError& error) {
    std::cerr << "orvante ensemble: " << error.what() << "\n";
  }
  std::error_code failure;
  if (status == 0 && fs::is_regular_file(dir / scratchImage)) {
    fs::rename(dir / scratchImage, dir / PlotFile, failure);
    if (!failure) return true;
  }
  fs::remove(dir / scratchImage, failure);
  std::cerr << "orvante ensemble: gnuplot did not draw " << (dir / PlotFile).string()
            << " (exit status " << status << ")\n";
  return false;
}

// Writes the outputs of the gathered members (index order) and returns the exit status.
int WriteOutputs(const TEnsembleOptions& options, const TPreparedEnsemble& prepared,
                 const std::vector<TEnsembleRun>& runs) {
  const fs::path dir = options.OutputDir;
  const bool complete = runs.size() == options.Runs;
  const TEnsembleSettings settings{options.Seed, options.Runs, options.Catchment, options.Rainfall,
                                   options.Design};
  const std::vector<TSensitivity> sensitivity =
      complete ? ComputeSensitivity(prepared.Design, runs) : std::vector<TSensitivity>{};
  std::size_t normal = 0;
  for (const TEnsembleRun& run : runs) normal += run.Normal ? 1 : 0;
  try {
    WriteFileReplacing(dir / RunsFile, RunsCsv(prepared.Design, runs));
    if (complete) {
      WriteFileReplacing(dir / BandsFile, BandsCsv(ComputeBands(runs)));
      WriteFileReplacing(dir / SensitivityFile, SensitivityCsv(prepared.Design, sensitivity));
    }
    WriteFileReplacing(dir / SummaryFile,
                       SummaryJson(prepared.Design, settings, runs, sensitivity, complete));
  } catch (const EOrvanteError& error) {
    std::cerr << "orvante ensemble: " << error.what() << "\n";
    return 1;
  }
  if (!options.Quiet) {
    std::cout << "Ensemble of " << options.Runs << " runs: " << runs.size() << " completed, "
              << normal << " NORMALLY, " << runs.size() - normal << " with ANOMALY\n"
              << "Outputs in " << dir.string() << "\n";
  }
  if (!complete) {
    std::cerr << "orvante ensemble: interrupted with " << options.Runs - runs.size()
              << " runs left; continue with --resume\n";
    return StopSignal() != 0 ? exit_status::Interrupted + StopSignal() : 1;
  }
  std::error_code ignored;
  fs::remove(dir / JournalFileName, ignored);
  const bool drawn = normal > 0 && DrawBands(options, normal);
  if (normal == 0) std::cerr << "orvante ensemble: no run ended normally\n";
  return drawn ? 0 : 1;
}

// Runs the ensemble on this process's share and gathers the members on rank 0.
int RunEnsemble(const TEnsembleOptions& options) {
  std::unique_ptr<TProcessGroup> group = JoinProcessGroup();
  const bool root = group->Rank() == 0;
  TPreparedEnsemble prepared;
  const bool ready = Prepare(options, root, prepared);

  // Rank 0 learns whether every process could read the inputs, prepares the directory and
  // tells every process which members are already done ("-" when the ensemble cannot go on).
  const std::vector<std::string> readiness = group->Gather(ready ? "1" : "0");
  const bool allReady =
      std::all_of(readiness.begin(), readiness.end(), [](const auto& r) { return r == "1"; });
  if (root && ready && !allReady) {
    std::cerr << "orvante ensemble: a process of the MPI job could not read the inputs\n";
  }
  std::unique_ptr<TJournalWriter> journal;
  std::vector<TEnsembleRun> runs;
  std::string done;
  if (root && allReady) {
    try {
      runs = PrepareOutputDirectory(options, prepared, journal);
      for (const TEnsembleRun& run : runs) done += std::to_string(run.Index) + " ";
    } catch (const std::exception& error) {
      std::cerr << "orvante ensemble: " << error.what() << "\n";
      done = "-";
    }
  } else if (root) {
    done = "-";
  }
  group->Broadcast(done);
  if (done == "-" || !ready) return StatusUnusable;

  std::set<std::size_t> completed;
  std::istringstream doneList(done);
  for (std::size_t index = 0; doneList >> index;) completed.insert(index);
  std::vector<std::size_t> share;
  for (std::size_t index = 0; index < options.Runs; ++index) {
    if (!completed.count(index) && index % group->Size() == std::size_t(group->Rank())) {
      share.push_back(index);
    }
  }

  TEnsembleSetup setup;
  setup.Catchment = prepared.Inputs.Catchment.get();
  setup.Event = prepared.Inputs.Event.get();
  setup.Design = &prepared.Design;
  setup.Values = prepared.Values;
  if (options.KeepRuns) setup.RunsDirectory = fs::path(options.OutputDir) / RunsFolder;
  setup.StopRequested = &StopRequested();

  const bool showProgress = root && !options.Quiet && isatty(STDERR_FILENO);
  std::string records;  // the members of a process other than rank 0, one line each
  std::string failure;  // why this process's members could not all be run
  {
    const TStopSignals signals;
    try {
      RunMembers(setup, share, options.Threads, [&](TEnsembleRun&& run) {
        if (!root) {
          records += EncodeRun(run) + "\n";
          return;
        }
        journal->Append(run);
        runs.push_back(std::move(run));
        if (showProgress) {
          std::fprintf(stderr, "\rrun %zu of %zu done", runs.size(), options.Runs);
          std::fflush(stderr);
        }
      });
    } catch (const std::exception& error) {
      failure = error.what();
      StopRequested().store(true);
    }
  }
  if (showProgress) std::fputc('\n', stderr);
  if (!failure.empty()) std::cerr << "orvante ensemble: " << failure << "\n";

  const std::vector<std::string> gathered = group->Gather(records);
  group.reset();  // the MPI job ends here; rank 0 writes alone
  if (!root) return failure.empty() ? 0 : 1;
  try {
    for (std::size_t rank = 1; rank < gathered.size(); ++rank) {
      std::istringstream lines(gathered[rank]);
      for (std::string line; std::getline(lines, line);) {
        runs.push_back(DecodeRun(line, prepared.Design.Parameters.size()));
        journal->Append(runs.back());
      }
    }
    journal->Close();
  } catch (const std::exception& error) {
    std::cerr << "orvante ensemble: " << error.what() << "\n";
    return 1;
  }
  std::sort(runs.begin(), runs.end(),
            [](const TEnsembleRun& a, const TEnsembleRun& b) { return a.Index < b.Index; });
  const int status = WriteOutputs(options, prepared, runs);
  return failure.empty() ? status : 1;
}

}  // namespace

void AddEnsembleCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "ensemble", "Run the catchment many times with sampled parameters: bands and sensitivity");
  static TEnsembleOptions options;
  command->add_option("CATCHMENT", options.Catchment, "catchment file (text or spreadsheet)")
      ->required();
  command->add_option("RAINFALL", options.Rainfall, "rainfall file (text or spreadsheet)")
      ->required();
  command->add_option("--design", options.Design, "the design: parameters and distributions (JSON)")
      ->required();
  command->add_option("--runs", options.Runs, "number of runs")
      ->required()
      ->check(CLI::Range(std::size_t{1}, std::size_t{10000000}));
  command->add_option("--seed", options.Seed, "seed of the random numbers")->capture_default_str();
  command->add_option("--output,-o", options.OutputDir, "directory for the outputs")->required();
  command
      ->add_option("--threads", options.Threads,
                   "runs at once in each process (default: every core)")
      ->check(CLI::Range(1, 4096));
  command->add_flag("--keep-runs", options.KeepRuns,
                    "keep each run's log and hydrograph files in DIR/runs/run-N");
  command->add_flag("--resume", options.Resume, "continue the interrupted ensemble in DIR");
  command->add_option("--gnuplot", options.Gnuplot, "the gnuplot program")->capture_default_str();
  command->callback([&status, command] {
    if (options.Threads == 0) options.Threads = DefaultThreadCount();
    options.Quiet = Quiet(*command);
    status = RunEnsemble(options);
  });
}

}  // namespace orvante::cli
