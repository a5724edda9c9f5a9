// orvante ensemble CATCHMENT RAINFALL --design DESIGN.json --runs N --seed S -o DIR: runs the
// catchment N times with parameters sampled from the design, on --threads threads and, under
// an MPI launcher (mpirun -np P), on P processes; rank 0 gathers the members in index order
// and writes runs.csv, bands.csv, sensitivity.csv, ensemble.json and bands.png in DIR. The
// outputs depend only on the inputs, the design, N, S and the model options, never on P or the
// threads. The input check runs before the first member, as in orvante run (--no-check).
//
// Rank 0 holds DIR's lock (sim/output_transaction.h) for the ensemble's whole life, so no run,
// calibration, comparison or other ensemble writes into it meanwhile. Every completed member
// goes to DIR/ensemble.journal at once; SIGINT or SIGTERM stops the members at their next step,
// runs.csv and ensemble.json then report the completed ones, and --resume continues the
// ensemble from the journal. The end-of-ensemble files are written into the transaction's
// scratch folder and committed as one set, replacing only an earlier ensemble's files: until
// then the earlier ensemble's files stay as they were (with --keep-runs the members' folders
// wait in DIR/.ensemble-runs and become DIR/runs with the commit of a complete ensemble). A
// journal cut short before its identity line (a full disk at the start) holds no member: a new
// ensemble, with or without --resume, starts afresh over it.
// Exit status 0 for a complete ensemble (its anomalies counted in the outputs), 1 when no
// member ended normally or the image could not be drawn, 2 for unusable arguments or input, 3
// for DIR locked by another run, unusable or full (no output written; the journal keeps the
// members recorded for --resume), 128 + the signal number when interrupted.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include "app/file_operations.h"
#include "base/errors.h"
#include "base/gnuplot_text.h"
#include "cli/commands.h"
#include "cli/input_loading.h"
#include "cli/model_option_flags.h"
#include "cli/progress_display.h"
#include "cli/stop_signals.h"
#include "mpi/process_group.h"
#include "reports/report_files.h"
#include "sim/output_transaction.h"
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
  TModelOptions Model;
};

// The output files of an ensemble, replaced as a whole when it starts afresh and when it ends.
constexpr const char* RunsFile = "runs.csv";
constexpr const char* BandsFile = "bands.csv";
constexpr const char* SensitivityFile = "sensitivity.csv";
constexpr const char* SummaryFile = "ensemble.json";
constexpr const char* PlotScriptFile = "bands.gnuplot";
constexpr const char* PlotFile = "bands.png";
constexpr const char* RunsFolder = "runs";
// The members' folders of --keep-runs until the ensemble is complete (kept for --resume).
constexpr const char* PendingRunsFolder = ".ensemble-runs";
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
  const bool loaded =
      LoadInputs("ensemble", options.Catchment, options.Rainfall, prepared.Inputs) &&
      InputsMayRun("ensemble", prepared.Inputs, options.Model);
  std::cerr.rdbuf(saved);
  if (!loaded) return false;
  try {
    std::ifstream file(options.Design, std::ios::binary);
    if (!file) throw EInOutError("Cannot read the design " + options.Design);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    prepared.Design = ParseEnsembleDesign(text, options.Design);
    CheckDesignElements(prepared.Design, *prepared.Inputs.Catchment);
    prepared.Values = SampleDesign(prepared.Design, options.Runs, options.Seed);
    prepared.Identity = JournalIdentity(options.Seed, options.Runs, prepared.Design.Canonical,
                                        FileFingerprint(options.Catchment),
                                        FileFingerprint(options.Rainfall), options.Model);
  } catch (const std::exception& error) {
    messages << "orvante ensemble: " << error.what() << "\n";
    return false;
  }
  return true;
}

// The files (and the folder of --keep-runs) an ensemble writes at its end: the only names of the
// output folder that its commit replaces.
const std::vector<std::string>& EnsembleFiles() {
  static const std::vector<std::string> names = {
      RunsFile, BandsFile, SensitivityFile, SummaryFile, PlotScriptFile, PlotFile, RunsFolder};
  return names;
}

// What rank 0 holds for the ensemble's whole life: the output folder (its lock and the scratch
// folder of the end-of-ensemble files), the journal, and the members done, in the order they
// were recorded until they are sorted for the outputs.
struct TRootState {
  std::optional<TOutputTransaction> Output;
  std::unique_ptr<TJournalWriter> Journal;
  std::vector<TEnsembleRun> Runs;
};

// Rank 0's output directory, ready for the members: a new journal (the earlier ensemble's files
// stay until the commit), or the journal of an interrupted ensemble when resuming. Returns the
// members it holds.
std::vector<TEnsembleRun> PrepareOutputDirectory(const TEnsembleOptions& options,
                                                 const TPreparedEnsemble& prepared,
                                                 std::unique_ptr<TJournalWriter>& journal) {
  const fs::path dir = options.OutputDir;
  const fs::path journalPath = dir / JournalFileName;
  const bool interrupted = JournalHoldsEnsemble(journalPath);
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
  fs::remove_all(dir / PendingRunsFolder);  // of an ensemble that never got its journal
  journal = std::make_unique<TJournalWriter>(journalPath, prepared.Identity);
  return {};
}

// The text that tells every process the ensemble cannot go on starts with this; the exit
// status follows.
constexpr char RefusalMark = '!';

// Rank 0, once every process said whether it could read the inputs (readiness, in rank order):
// takes the output folder's lock for the ensemble's whole life and prepares the folder. Returns
// the indices of the members already done, or the refusal with its exit status (after a
// message): 3 for a folder locked by a run, unusable or full, 2 otherwise.
std::string StartOnRoot(const TEnsembleOptions& options, const TPreparedEnsemble& prepared,
                        const std::vector<std::string>& readiness, TRootState& root) {
  const bool allReady =
      std::all_of(readiness.begin(), readiness.end(), [](const auto& r) { return r == "1"; });
  if (!allReady) {
    if (readiness.front() == "1") {
      std::cerr << "orvante ensemble: a process of the MPI job could not read the inputs\n";
    }
    return RefusalMark + std::to_string(StatusUnusable);
  }
  try {
    root.Output.emplace(options.OutputDir, [](const fs::path& folder) {
      return ExistingOutputsNamed(folder, EnsembleFiles());
    });
    root.Runs = PrepareOutputDirectory(options, prepared, root.Journal);
  } catch (const EInOutError& error) {
    std::cerr << "orvante ensemble: " << error.what() << "\n";
    return RefusalMark + std::to_string(exit_status::OutputFolder);
  } catch (const std::exception& error) {
    std::cerr << "orvante ensemble: " << error.what() << "\n";
    return RefusalMark + std::to_string(StatusUnusable);
  }
  std::string done;
  for (const TEnsembleRun& run : root.Runs) done += std::to_string(run.Index) + " ";
  return done;
}

// The members this process runs: those not done (done: their indices) whose index modulo the
// number of processes is this process's rank.
std::vector<std::size_t> ShareOfMembers(const std::string& done, std::size_t runs,
                                        const TProcessGroup& group) {
  std::set<std::size_t> completed;
  std::istringstream doneList(done);
  for (std::size_t index = 0; doneList >> index;) completed.insert(index);
  std::vector<std::size_t> share;
  for (std::size_t index = 0; index < runs; ++index) {
    if (!completed.count(index) && index % group.Size() == std::size_t(group.Rank())) {
      share.push_back(index);
    }
  }
  return share;
}

// What a process's share of members left: the records of a process other than rank 0 (one line
// each, rank 0 journals its own at once), why its members could not all be run, and whether
// that was the output folder (the journal could not be written).
struct TShareOutcome {
  std::string Records;
  std::string Failure;
  bool FolderFailed = false;
};

// Runs this process's share of members (SIGINT and SIGTERM stop them at their next step); rank 0
// (root set) journals each at once and keeps it in root.Runs.
TShareOutcome RunShare(const TEnsembleOptions& options, const TPreparedEnsemble& prepared,
                       const std::vector<std::size_t>& share, TRootState* root) {
  TEnsembleSetup setup;
  setup.Catchment = prepared.Inputs.Catchment.get();
  setup.Event = prepared.Inputs.Event.get();
  setup.Design = &prepared.Design;
  setup.Values = prepared.Values;
  if (options.KeepRuns) setup.RunsDirectory = fs::path(options.OutputDir) / PendingRunsFolder;
  setup.StopRequested = &StopRequested();
  setup.Model = options.Model;

  TShareOutcome outcome;
  {
    // Rank 0 shows the progress of its own members and those already done before a resume.
    TProgressDisplay progress("orvante ensemble", "runs", options.Runs,
                              options.Quiet || root == nullptr);
    std::size_t anomalies = 0;
    if (root != nullptr) {
      for (const TEnsembleRun& run : root->Runs) anomalies += run.Normal ? 0 : 1;
    }
    const TStopSignals signals;
    try {
      RunMembers(setup, share, options.Threads, [&](TEnsembleRun&& run) {
        if (root == nullptr) {
          outcome.Records += EncodeRun(run) + "\n";
          return;
        }
        root->Journal->Append(run);
        anomalies += run.Normal ? 0 : 1;
        root->Runs.push_back(std::move(run));
        progress.Update(root->Runs.size(), anomalies);
      });
    } catch (const std::exception& error) {
      outcome.Failure = error.what();
      outcome.FolderFailed = dynamic_cast<const EInOutError*>(&error) != nullptr;
      StopRequested().store(true);
    }
  }
  if (!outcome.Failure.empty()) std::cerr << "orvante ensemble: " << outcome.Failure << "\n";
  return outcome;
}

// Rank 0: journals the members the other processes ran (gathered: their records, in rank
// order, rank 0's own first), closes the journal and puts every member in index order. Returns
// 0, or after a message the exit status: 3 when the journal cannot be written, 1 otherwise.
int GatherOnRoot(const std::vector<std::string>& gathered, const TPreparedEnsemble& prepared,
                 TRootState& root) {
  try {
    for (std::size_t rank = 1; rank < gathered.size(); ++rank) {
      std::istringstream lines(gathered[rank]);
      for (std::string line; std::getline(lines, line);) {
        root.Runs.push_back(DecodeRun(line, prepared.Design.Parameters.size()));
        root.Journal->Append(root.Runs.back());
      }
    }
    root.Journal->Close();
  } catch (const EInOutError& error) {
    std::cerr << "orvante ensemble: " << error.what() << "\n";
    return exit_status::OutputFolder;
  } catch (const std::exception& error) {
    std::cerr << "orvante ensemble: " << error.what() << "\n";
    return 1;
  }
  std::sort(root.Runs.begin(), root.Runs.end(),
            [](const TEnsembleRun& a, const TEnsembleRun& b) { return a.Index < b.Index; });
  return 0;
}

// Draws bands.png with gnuplot from bands.csv in the folder scratch. False after a message.
bool DrawBands(const TEnsembleOptions& options, const fs::path& scratch, std::size_t normalRuns) {
  const fs::path dir = fs::absolute(scratch);
  const std::string scratchImage = std::string(PlotFile) + ".part";
  WriteFileReplacing(dir / PlotScriptFile, BandsGnuplotScript(BandsFile, scratchImage, normalRuns));
  const std::string cd = "cd " + GnuplotFileName(dir.string());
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
  std::cerr << "orvante ensemble: gnuplot did not draw "
            << (fs::path(options.OutputDir) / PlotFile).string() << " (exit status " << status
            << ")\n";
  return false;
}

// Links the members' folders of --keep-runs (pending, when there) into the commit (scratch):
// the files get second names (hard links), so the pending folder keeps them for --resume until
// the commit is done. Raises EOutputError naming the folder and the cause.
void LinkIntoScratch(const fs::path& pending, const fs::path& scratch) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(pending, error))) return;
  fs::copy(pending, scratch, fs::copy_options::recursive | fs::copy_options::create_hard_links,
           error);
  if (error) {
    throw EOutputError("cannot put " + pending.string() + " into place: " + error.message());
  }
}

// Writes the end-of-ensemble files of the gathered members (root.Runs, index order) into the
// scratch folder and commits them as one set; the journal goes once a complete ensemble's files
// are in place. When they cannot be written none is, and the journal stays for --resume.
// Returns the exit status.
int WriteOutputs(const TEnsembleOptions& options, const TPreparedEnsemble& prepared,
                 TRootState& root) {
  const std::vector<TEnsembleRun>& runs = root.Runs;
  const fs::path dir = options.OutputDir;
  const fs::path scratch = root.Output->ScratchDirectory();
  const bool complete = runs.size() == options.Runs;
  const TEnsembleSettings settings{options.Seed,     options.Runs,   options.Catchment,
                                   options.Rainfall, options.Design, options.Model};
  const std::vector<TSensitivity> sensitivity =
      complete ? ComputeSensitivity(prepared.Design, runs) : std::vector<TSensitivity>{};
  std::size_t normal = 0;
  for (const TEnsembleRun& run : runs) normal += run.Normal ? 1 : 0;
  bool drawn = false;
  try {
    WriteFileReplacing(scratch / RunsFile, RunsCsv(prepared.Design, runs));
    if (complete) {
      WriteFileReplacing(scratch / BandsFile, BandsCsv(ComputeBands(runs)));
      WriteFileReplacing(scratch / SensitivityFile, SensitivityCsv(prepared.Design, sensitivity));
    }
    WriteFileReplacing(scratch / SummaryFile,
                       SummaryJson(prepared.Design, settings, runs, sensitivity, complete));
    drawn = complete && normal > 0 && DrawBands(options, scratch, normal);
    if (complete) LinkIntoScratch(dir / PendingRunsFolder, scratch / RunsFolder);
    root.Output->Commit();
  } catch (const EInOutError& error) {
    std::cerr << "orvante ensemble: " << error.what() << "; none of the outputs written, the "
              << "journal in " << dir.string() << " keeps the runs for --resume\n";
    return exit_status::OutputFolder;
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
  fs::remove_all(dir / PendingRunsFolder, ignored);
  fs::remove(dir / JournalFileName, ignored);
  if (normal == 0) std::cerr << "orvante ensemble: no run ended normally\n";
  return drawn ? 0 : 1;
}

// Runs the ensemble on this process's share and gathers the members on rank 0, which holds the
// output folder from before the first member until its files are committed.
int RunEnsemble(const TEnsembleOptions& options) {
  std::unique_ptr<TProcessGroup> group;
  try {
    group = JoinProcessGroup();
  } catch (const std::exception& error) {
    std::cerr << "orvante ensemble: " << error.what() << "\n";
    return exit_status::UnusableInput;
  }
  const bool isRoot = group->Rank() == 0;
  TPreparedEnsemble prepared;
  const bool ready = Prepare(options, isRoot, prepared);

  // Rank 0 learns whether every process could read the inputs, prepares the folder and tells
  // every process which members are already done, or that the ensemble cannot go on.
  TRootState root;
  const std::vector<std::string> readiness = group->Gather(ready ? "1" : "0");
  std::string done = isRoot ? StartOnRoot(options, prepared, readiness, root) : "";
  group->Broadcast(done);
  if (!done.empty() && done.front() == RefusalMark) return std::stoi(done.substr(1));

  const TShareOutcome outcome = RunShare(
      options, prepared, ShareOfMembers(done, options.Runs, *group), isRoot ? &root : nullptr);
  const std::vector<std::string> gathered = group->Gather(outcome.Records);
  group.reset();  // the MPI job ends here; rank 0 writes alone
  if (!isRoot) return outcome.Failure.empty() ? 0 : 1;
  if (const int failed = GatherOnRoot(gathered, prepared, root); failed != 0) return failed;
  const int status = WriteOutputs(options, prepared, root);
  if (outcome.FolderFailed) return exit_status::OutputFolder;
  return outcome.Failure.empty() ? status : 1;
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
  AddModelOptionFlags(*command, options.Model);
  command->footer(
      "DIR is locked for the ensemble's whole life (by rank 0 under MPI): while a run, a "
      "calibration, a comparison or another ensemble holds it, the ensemble is refused at once "
      "with exit status 3. The end-of-ensemble files replace an earlier ensemble's as one set, "
      "and the earlier ensemble's files stay until then; when they cannot be written (a full "
      "disk) none is, the journal stays and --resume writes them (exit status 3).\n" +
      command->get_footer());
  command->callback([&status, command] {
    if (options.Threads == 0) options.Threads = DefaultThreadCount();
    options.Quiet = Quiet(*command);
    status = RunEnsemble(options);
  });
}

}  // namespace orvante::cli
