// One member run of an ensemble, the members on several threads, and their text records.
#include "studies/ensemble.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

#include "base/errors.h"
#include "base/number_format.h"
#include "sim/model_run.h"
#include "studies/parallel.h"

namespace orvante {

namespace {

// A tab can serve as separator without escaping because no field contains one: numbers have none,
// and OneLine turns tabs in the error text into spaces.
constexpr char FieldSeparator = '\t';
constexpr const char* NormalTag = "NORMALLY";
constexpr const char* AnomalyTag = "ANOMALY";

// The outlet figures of a normal run; false when one of them is not a finite number.
bool RecordOutlet(const TRunResult& result, TEnsembleRun& run) {
  // The outlet is the last element of the result, and back() on an empty list would be undefined.
  if (result.Elements.empty()) return false;
  const TElementResult& outlet = result.Elements.back();
  run.RunoffVolume = result.WaterBalance.OutletVolume;
  run.SedimentYield = outlet.Summary.SedimentYield;
  run.BalanceError = result.WaterBalance.BalanceError;
  for (const TStepRow& row : outlet.Rows) {
    run.Times.push_back(row.Time);
    run.Discharge.push_back(row.Discharge);
    run.SedimentDischarge.push_back(row.SedimentDischarge);
    // The strict comparison keeps the first time of a repeated peak: discharges 0, 3, 5, 5 at
    // times 0, 10, 20, 30 give PeakTime 20. Without a positive discharge both peak fields stay 0.
    if (row.Discharge > run.PeakDischarge) {
      run.PeakDischarge = row.Discharge;
      run.PeakTime = row.Time;
    }
  }
  auto finite = [](const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
  };
  // The peak fields need no test of their own, being copies of row values tested here. On false,
  // run is already partly filled, so the caller must not keep it.
  return std::isfinite(run.RunoffVolume) && std::isfinite(run.SedimentYield) &&
         std::isfinite(run.BalanceError) && finite(run.Times) && finite(run.Discharge) &&
         finite(run.SedimentDischarge);
}

// Reads the fields of an encoded member in order.
class TFieldReader {
 public:
  TFieldReader(std::string_view line) : Line(line) {}
  std::string_view Text() {
    // Position equal to the size is still valid and yields an empty last field, such as the error
    // text of a normal run. Reading that field moves Position to size + 1, which marks the end of
    // the record.
    if (Position > Line.size()) Fail("too few fields");
    const std::size_t end = std::min(Line.find(FieldSeparator, Position), Line.size());
    const std::string_view field = Line.substr(Position, end - Position);
    Position = end + 1;
    return field;
  }
  double Number() {
    const std::string_view field = Text();
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars stops at the first character it cannot use, so comparing end rejects "12x". It
    // also accepts "inf" and "nan", which the last test rejects.
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
      Fail("\"" + std::string(field) + "\" is not a number");
    }
    return value;
  }
  std::size_t Count() {
    const double value = Number();
    constexpr double largestCount = 1e15;  // far above any run index or row count
    // Whole numbers up to this limit are exact in a double, so the cast below loses nothing.
    if (value < 0 || value != std::floor(value) || value > largestCount) {
      Fail("\"" + FormatRoundTrip(value) + "\" is not a count");
    }
    return static_cast<std::size_t>(value);
  }
  void End() {
    if (Position <= Line.size()) Fail("too many fields");
  }
  [[noreturn]] void Fail(const std::string& why) {
    throw EOrvanteError("Damaged ensemble run record: " + why);
  }

 private:
  std::string_view Line;
  std::size_t Position = 0;
};

// The error text without the characters that separate fields and lines.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return text;
}

}  // namespace

std::string RunFolderName(std::size_t index, std::size_t runs) {
  const std::string number = std::to_string(index + 1);
  // For index 41 of 1000 runs the width is 4 and "42" gets two zeros. Taking the larger width
  // keeps the subtraction below from wrapping when the number is longer than the run count.
  const std::size_t width = std::max<std::size_t>(std::to_string(runs).size(), number.size());
  return "run-" + std::string(width - number.size(), '0') + number;
}

std::optional<TEnsembleRun> RunMember(const TEnsembleSetup& setup, std::size_t index) {
  TEnsembleRun run;
  run.Index = index;
  run.Values = setup.Values.at(index);
  // The catchment is large (a fixed table of elements): its copy lives on the heap.
  auto catchment = std::make_unique<TCatchment>(*setup.Catchment);
  // Only the private copy is changed, so members on other threads can go on reading the shared
  // catchment.
  ApplyDesignValues(*catchment, *setup.Design, run.Values);
  TRunOptions options;
  options.StopRequested = setup.StopRequested;
  options.Model = setup.Model;
  if (!setup.RunsDirectory.empty()) {
    options.OutputDirectory = setup.RunsDirectory / RunFolderName(index, setup.Values.size());
  }
  const TRunResult result = RunModel(*catchment, *setup.Event, options);
  // Tested before the outcome, so that an interrupted member is not recorded as an anomaly.
  if (result.Stopped) return std::nullopt;
  run.Normal = result.Normal && RecordOutlet(result, run);
  if (run.Normal) return run;
  // An anomaly keeps its values and its first error line, and no outlet figures.
  TEnsembleRun failed;
  // A fresh record is needed because RecordOutlet may have left infinite or NaN figures in run,
  // which DecodeRun would refuse.
  failed.Index = index;
  failed.Values = std::move(run.Values);
  if (!result.StartError.empty()) {
    failed.Error = OneLine(result.StartError);
  } else if (!result.ErrorLines.empty()) {
    failed.Error = OneLine(result.ErrorLines.front());
  } else {
    failed.Error = result.Normal ? "the outlet results are not finite numbers" : "ANOMALY";
  }
  return failed;
}

void RunMembers(const TEnsembleSetup& setup, const std::vector<std::size_t>& indices, int threads,
                const std::function<void(TEnsembleRun&&)>& done) {
  std::mutex doneLock;
  ParallelFor(indices.size(), threads, [&](std::size_t k) {
    // ParallelFor still visits the remaining positions after a stop request, but each returns here
    // without running its member.
    if (setup.StopRequested && setup.StopRequested->load()) return;
    std::optional<TEnsembleRun> run = RunMember(setup, indices[k]);
    if (!run) return;
    // The lock is taken after the member has finished, so the runs overlap and only the calls of
    // done wait for each other.
    std::lock_guard<std::mutex> guard(doneLock);
    done(std::move(*run));
  });
}

// The number of parameter values is not written, so DecodeRun must be told it. With 2 parameters
// and 1 output time the line has 14 fields: index, outcome, 2 values, 5 outlet figures, row count,
// 3 row numbers and the error text.
std::string EncodeRun(const TEnsembleRun& run) {
  std::string line = std::to_string(run.Index);
  auto field = [&line](const std::string& text) {
    line += FieldSeparator;
    line += text;
  };
  field(run.Normal ? NormalTag : AnomalyTag);
  for (double value : run.Values) field(FormatRoundTrip(value));
  for (double value :
       {run.RunoffVolume, run.PeakDischarge, run.PeakTime, run.SedimentYield, run.BalanceError}) {
    field(FormatRoundTrip(value));
  }
  field(std::to_string(run.Times.size()));
  // The three series must have equal length, as RecordOutlet leaves them; Times alone sets the row
  // count.
  for (std::size_t i = 0; i < run.Times.size(); ++i) {
    field(FormatRoundTrip(run.Times[i]));
    field(FormatRoundTrip(run.Discharge[i]));
    field(FormatRoundTrip(run.SedimentDischarge[i]));
  }
  field(OneLine(run.Error));
  return line;
}

TEnsembleRun DecodeRun(std::string_view line, std::size_t parameterCount) {
  TFieldReader fields(line);
  TEnsembleRun run;
  run.Index = fields.Count();
  const std::string_view outcome = fields.Text();
  if (outcome != NormalTag && outcome != AnomalyTag) fields.Fail("unknown outcome");
  run.Normal = outcome == NormalTag;
  for (std::size_t p = 0; p < parameterCount; ++p) run.Values.push_back(fields.Number());
  run.RunoffVolume = fields.Number();
  run.PeakDischarge = fields.Number();
  run.PeakTime = fields.Number();
  run.SedimentYield = fields.Number();
  run.BalanceError = fields.Number();
  const std::size_t rows = fields.Count();
  // Nothing is reserved from the row count, so one that is too large ends at the first field that
  // is missing or no number.
  for (std::size_t i = 0; i < rows; ++i) {
    run.Times.push_back(fields.Number());
    run.Discharge.push_back(fields.Number());
    run.SedimentDischarge.push_back(fields.Number());
  }
  run.Error = std::string(fields.Text());
  fields.End();
  return run;
}

}  // namespace orvante
