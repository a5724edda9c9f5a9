// Bands, sensitivities and the output texts of an ensemble.
#include "studies/ensemble_outputs.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numeric>

#include "base/gnuplot_text.h"
#include "base/number_format.h"
#include "reports/scriptable_outputs.h"
#include "studies/sensitivity.h"

namespace orvante {

namespace {

using nlohmann::ordered_json;

// Turns the members of an ensemble into quantile bands, rank sensitivities and the texts of the
// output files. Bands, sensitivities and summary statistics first pass through one filter that
// keeps pointers to the runs flagged Normal, so a failed member shows up only in the run table and
// in the counts and anomaly list of the summary. Those pointers refer into the caller's vector,
// which must stay unchanged while they are in use. The two Compute functions return rows that the
// CSV and JSON writers take as arguments and print in the order given. The writers return strings
// and open no file themselves.
std::vector<const TEnsembleRun*> NormalRuns(const std::vector<TEnsembleRun>& runs) {
  std::vector<const TEnsembleRun*> normal;
  for (const TEnsembleRun& run : runs) {
    if (run.Normal) normal.push_back(&run);
  }
  return normal;
}

// The five band quantiles of the values (changed: sorted).
std::array<double, 5> BandQuantiles(std::vector<double>& values) {
  // The sort happens in the caller's buffer to spare a copy. ComputeBands can afford this because
  // it refills every slot before the next call.
  std::sort(values.begin(), values.end());
  std::array<double, 5> quantiles{};
  for (std::size_t k = 0; k < BandLevels.size(); ++k) {
    quantiles[k] = SortedQuantile(values, BandLevels[k]);
  }
  return quantiles;
}

// A CSV cell of an optional number: empty when undefined.
std::string Cell(const std::optional<double>& value) {
  return value ? FormatRoundTrip(*value) : std::string();
}

// An undefined number becomes an explicit null, so its key stays present in the summary.
ordered_json JsonNumber(const std::optional<double>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// "q05" for the level 0.05: the percent in two digits.
std::string LevelName(double level) {
  // Rounding, not truncation: a product such as 0.29 * 100 falls just below 29 in binary and would
  // otherwise be named 28.
  const long percent = std::lround(level * 100);
  return (percent < 10 ? "q0" : "q") + std::to_string(percent);
}

// Ordering key of a sensitivity: defined before undefined, then larger magnitude first.
double Magnitude(const std::optional<double>& value) {
  // -1 lies below every absolute value, so an undefined coefficient sorts even after a defined 0.
  return value ? std::fabs(*value) : -1.0;
}

}  // namespace

double SortedQuantile(const std::vector<double>& sorted, double level) {
  // Needs at least one value, since size() - 1 wraps around for an empty vector. For 10, 20, 30,
  // 40 at level 0.25 the position is 0.75, which gives 10 + 0.75 * (20 - 10) = 17.5.
  const double position = level * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(position));
  // At level 1 the position is the last index itself; the cap keeps the upper neighbour inside the
  // vector, and the fraction is then 0.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return sorted[below] + fraction * (sorted[above] - sorted[below]);
}

std::vector<TBandRow> ComputeBands(const std::vector<TEnsembleRun>& runs) {
  const std::vector<const TEnsembleRun*> normal = NormalRuns(runs);
  std::vector<TBandRow> bands;
  // Must come before the calls of front() below, which need at least one normal member.
  if (normal.empty()) return bands;
  std::size_t times = normal.front()->Times.size();
  for (const TEnsembleRun* run : normal) times = std::min(times, run->Times.size());
  // One slot per normal member, reused for every output time. BandQuantiles leaves the slots
  // sorted, so r names a member only while the inner loop fills them.
  std::vector<double> discharge(normal.size()), sediment(normal.size());
  for (std::size_t t = 0; t < times; ++t) {
    for (std::size_t r = 0; r < normal.size(); ++r) {
      // Only Times was measured for the common length, so both discharge series of a member must
      // be at least as long as its Times.
      discharge[r] = normal[r]->Discharge[t];
      sediment[r] = normal[r]->SedimentDischarge[t];
    }
    // The row's time is that of the first normal member. Values are matched by position and the
    // times of the others are not compared, so all members must share one time grid.
    bands.push_back({normal.front()->Times[t], BandQuantiles(discharge), BandQuantiles(sediment)});
  }
  return bands;
}

// The names serve as keys in ensemble.json and as cells in sensitivity.csv. RunsCsv repeats them
// as literals in its header, so a renamed output has to change there too.
const char* OutputName(TEnsembleOutput output) {
  switch (output) {
    case TEnsembleOutput::RunoffVolume:
      return "runoff_volume_m3";
    case TEnsembleOutput::PeakDischarge:
      return "peak_discharge_m3s";
    case TEnsembleOutput::SedimentYield:
      return "sediment_yield_kg";
  }
  // Reached only by a value outside the enumerators. The switch has no default label, which lets
  // compilers warn when a new output lacks its case.
  return "";
}

double OutputValue(const TEnsembleRun& run, TEnsembleOutput output) {
  switch (output) {
    case TEnsembleOutput::RunoffVolume:
      return run.RunoffVolume;
    case TEnsembleOutput::PeakDischarge:
      return run.PeakDischarge;
    case TEnsembleOutput::SedimentYield:
      return run.SedimentYield;
  }
  return 0.0;
}

std::vector<TSensitivity> ComputeSensitivity(const TEnsembleDesign& design,
                                             const std::vector<TEnsembleRun>& runs) {
  const std::vector<const TEnsembleRun*> normal = NormalRuns(runs);
  const std::size_t parameters = design.Parameters.size();
  // Turns the runs into one column per parameter: columns[p][i] is the value of parameter p in the
  // i-th normal run. The vector y below is filled in the same run order, so equal positions belong
  // to the same member.
  std::vector<std::vector<double>> columns(parameters);
  for (const TEnsembleRun* run : normal) {
    for (std::size_t p = 0; p < parameters; ++p) columns[p].push_back(run->Values[p]);
  }
  std::vector<TSensitivity> result;
  for (TEnsembleOutput output : EnsembleOutputs) {
    std::vector<double> y;
    for (const TEnsembleRun* run : normal) y.push_back(OutputValue(*run, output));
    // Computed once per output for all parameters together, because each partial coefficient
    // depends on the other columns as well.
    const auto partial = PartialRankCorrelations(columns, y);
    std::vector<TSensitivity> rows;
    for (std::size_t p = 0; p < parameters; ++p) {
      rows.push_back({output, p, RankCorrelation(columns[p], y), partial[p]});
    }
    // The stable sort keeps design order when both magnitudes tie. Partial coefficients 0.4, none
    // and -0.9 come out as -0.9, 0.4, none.
    std::stable_sort(rows.begin(), rows.end(), [](const TSensitivity& a, const TSensitivity& b) {
      if (Magnitude(a.Partial) != Magnitude(b.Partial)) {
        return Magnitude(a.Partial) > Magnitude(b.Partial);
      }
      return Magnitude(a.Spearman) > Magnitude(b.Spearman);
    });
    // Each output is sorted on its own and then appended, so its rows stay adjacent;
    // SensitivityCsv relies on this for its ranks.
    result.insert(result.end(), rows.begin(), rows.end());
  }
  return result;
}

std::string RunsCsv(const TEnsembleDesign& design, const std::vector<TEnsembleRun>& runs) {
  std::string text = "run";
  for (const TDesignParameter& parameter : design.Parameters) text += "," + parameter.Label;
  text +=
      ",outcome,runoff_volume_m3,peak_discharge_m3s,peak_time_min,sediment_yield_kg,"
      "balance_error_pct,error\n";
  for (const TEnsembleRun& run : runs) {
    // Indices count from 0 in memory and from 1 in the outputs; the anomaly list in SummaryJson
    // adds the same 1.
    text += std::to_string(run.Index + 1);
    for (double value : run.Values) text += "," + FormatRoundTrip(value);
    if (run.Normal) {
      text += ",NORMALLY";
      for (double value : {run.RunoffVolume, run.PeakDischarge, run.PeakTime, run.SedimentYield,
                           run.BalanceError}) {
        text += "," + FormatRoundTrip(value);
      }
      // The comma before the line end leaves the error cell empty, so normal and failed rows have
      // the same number of cells.
      text += ",\n";
    } else {
      // The error line quoted, its quotes doubled.
      std::string error;
      for (char c : run.Error) error += c == '"' ? std::string("\"\"") : std::string(1, c);
      // The five figures stay empty rather than 0, and the commas put the message under the error
      // heading.
      text += ",ANOMALY,,,,,,\"" + error + "\"\n";
    }
  }
  return text;
}

std::string BandsCsv(const std::vector<TBandRow>& bands) {
  std::string text = "time_min";
  // The loops fix the column numbers: time is 1, discharge 2 to 6, sediment discharge 7 to 11.
  // BandsGnuplotScript addresses the columns by these numbers, so the order and the number of
  // levels cannot change here alone.
  for (const char* series : {"discharge_m3s", "sediment_discharge_kgmin"}) {
    for (double level : BandLevels) {
      text += ",";
      text += series;
      text += "_" + LevelName(level);
    }
  }
  text += "\n";
  for (const TBandRow& row : bands) {
    text += FormatRoundTrip(row.Time);
    for (double value : row.Discharge) text += "," + FormatRoundTrip(value);
    for (double value : row.SedimentDischarge) text += "," + FormatRoundTrip(value);
    text += "\n";
  }
  return text;
}

std::string SensitivityCsv(const TEnsembleDesign& design,
                           const std::vector<TSensitivity>& sensitivity) {
  std::string text = "output,rank,parameter,spearman,prcc\n";
  std::size_t rank = 0;
  for (std::size_t i = 0; i < sensitivity.size(); ++i) {
    const TSensitivity& row = sensitivity[i];
    // The rank restarts at 1 when the output changes, so the rows of one output must be adjacent.
    // With two parameters the ranks run 1, 2, 1, 2, 1, 2. Tied rows still get different ranks.
    rank = i > 0 && sensitivity[i - 1].Output == row.Output ? rank + 1 : 1;
    text += std::string(OutputName(row.Output)) + "," + std::to_string(rank) + "," +
            design.Parameters[row.Parameter].Label + "," + Cell(row.Spearman) + "," +
            Cell(row.Partial) + "\n";
  }
  return text;
}

std::string SummaryJson(const TEnsembleDesign& design, const TEnsembleSettings& settings,
                        const std::vector<TEnsembleRun>& runs,
                        const std::vector<TSensitivity>& sensitivity, bool complete) {
  const std::vector<const TEnsembleRun*> normal = NormalRuns(runs);
  // The ordered type keeps insertion order, so the sequence of assignments below is the sequence
  // of keys in the file.
  ordered_json summary;
  summary["complete"] = complete;
  summary["runs"] = settings.Runs;
  summary["seed"] = settings.Seed;
  summary["sampling"] =
      design.Sampling == TSamplingMethod::LatinHypercube ? "latin-hypercube" : "monte-carlo";
  summary["catchment"] = settings.Catchment;
  summary["rainfall"] = settings.Rainfall;
  summary["design"] = settings.Design;
  summary["options"] = ModelOptionsJson(settings.Model);
  // Counts the runs passed in, which can be fewer than settings.Runs when the ensemble is
  // incomplete; normal and anomaly add up to this number.
  summary["completed"] = runs.size();
  summary["normal"] = normal.size();
  summary["anomaly"] = runs.size() - normal.size();
  ordered_json anomalies = ordered_json::array();
  for (const TEnsembleRun& run : runs) {
    if (!run.Normal) anomalies.push_back(run.Index + 1);
  }
  summary["anomaly_runs"] = anomalies;
  ordered_json parameters = ordered_json::array();
  for (const TDesignParameter& parameter : design.Parameters) {
    // Column is dereferenced for every parameter and must not be null. A multiplier is reported
    // with the unit "factor" in place of the column's own unit.
    parameters.push_back({{"label", parameter.Label},
                          {"column", parameter.Column->Field},
                          {"unit", parameter.Multiplier ? "factor" : parameter.Column->Unit},
                          {"elements", parameter.Elements},
                          {"multiplier", parameter.Multiplier}});
  }
  summary["parameters"] = parameters;
  ordered_json outputs = ordered_json::object();
  for (TEnsembleOutput output : EnsembleOutputs) {
    // Without a normal run there is no minimum and the mean would divide by zero; null keeps the
    // output's key in place.
    if (normal.empty()) {
      outputs[OutputName(output)] = nullptr;
      continue;
    }
    std::vector<double> values;
    for (const TEnsembleRun* run : normal) values.push_back(OutputValue(*run, output));
    // SortedQuantile needs ascending values, and the order also makes front() the minimum and
    // back() the maximum.
    std::sort(values.begin(), values.end());
    ordered_json statistics;
    statistics["mean"] =
        std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    statistics["min"] = values.front();
    for (double level : BandLevels) {
      statistics[LevelName(level)] = SortedQuantile(values, level);
    }
    statistics["max"] = values.back();
    outputs[OutputName(output)] = statistics;
  }
  summary["outputs"] = outputs;
  // Starting from an object makes an empty sensitivity list print as {} and not as null.
  ordered_json ranking = ordered_json::object();
  for (const TSensitivity& row : sensitivity) {
    // The first access to an output's key creates a null, which push_back turns into an array;
    // later rows append to it in ranked order.
    ranking[OutputName(row.Output)].push_back(
        {{"parameter", design.Parameters[row.Parameter].Label},
         {"spearman", JsonNumber(row.Spearman)},
         {"prcc", JsonNumber(row.Partial)}});
  }
  summary["sensitivity"] = ranking;
  return summary.dump(2) + "\n";
}

std::string BandsGnuplotScript(const std::string& bandsFile, const std::string& imageFile,
                               std::size_t normalRuns) {
  // File names go into the script as gnuplot string literals that name exactly that file.
  const std::string runs = std::to_string(normalRuns);
  // Columns are those of BandsCsv: 2:6 spans 5 to 95 %, 3:5 spans 25 to 75 %, 4 is the median, and
  // sediment discharge repeats this five columns further on. The wide band is drawn first, as
  // later plots cover earlier ones. An empty file name reuses the previous file, skip 1 passes
  // over the header, and noenhanced prints characters such as ^ and _ literally.
  return "set terminal pngcairo size 1024,768 noenhanced\n"
         "set output " +
         GnuplotFileName(imageFile) +
         "\n"
         "set datafile separator ','\n"
         "set key top right\n"
         "set grid\n"
         "set multiplot layout 2,1 title 'Outlet of the ensemble: " +
         runs +
         " runs that ended normally'\n"
         "set ylabel 'discharge (m^3/s)'\n"
         "plot " +
         GnuplotFileName(bandsFile) +
         " skip 1 using 1:2:6 with filledcurves fillcolor rgb '#c6dbef' title '5-95 %', \\\n"
         "  '' skip 1 using 1:3:5 with filledcurves fillcolor rgb '#6baed6' title '25-75 %', \\\n"
         "  '' skip 1 using 1:4 with lines linewidth 2 linecolor rgb '#08306b' title 'median'\n"
         "set xlabel 'time (min)'\n"
         "set ylabel 'sediment discharge (kg/min)'\n"
         "plot " +
         GnuplotFileName(bandsFile) +
         " skip 1 using 1:7:11 with filledcurves fillcolor rgb '#fdd0a2' title '5-95 %', \\\n"
         "  '' skip 1 using 1:8:10 with filledcurves fillcolor rgb '#fd8d3c' title '25-75 %', \\\n"
         "  '' skip 1 using 1:9 with lines linewidth 2 linecolor rgb '#7f2704' title 'median'\n"
         "unset multiplot\n"
         "unset output\n";
}

}  // namespace orvante
