// Title lines of the calibration plot and the dotty plot of a calibration's runs.
#include "cli/calibration_plots.h"

#include <algorithm>

#include "base/gnuplot_text.h"
#include "base/number_format.h"
#include "cli/comparison_output.h"
#include "studies/observed.h"

namespace orvante::cli {

namespace {

// Turns a calibration's settings and result into title text and into a gnuplot script with one
// scatter panel per parameter. PlotDotty first writes the runs and the calibrated point as inline
// data blocks, then appends one plot command per parameter that picks its columns from those
// blocks, and hands the whole script to DrawWithGnuplot. The parameter order of the settings must
// match the value order of the runs and of the result, because both are paired by index alone.
constexpr int DottyPanelWidth = 420;   // [pixels]
constexpr int DottyPanelHeight = 360;  // [pixels]
constexpr int DottyColumns = 3;        // panels side by side at most
constexpr int TitleHeight = 60;        // [pixels] of the dotty plot's two title lines
constexpr int ShownDigits = 4;         // significant digits of the values in titles

// "name value" of an optional metric, "name n/a" when it is undefined.
std::string MetricText(const char* name, const std::optional<double>& value,
                       const char* unit = "") {
  return std::string(name) + " " + (value ? FormatGeneral(*value, ShownDigits) + unit : "n/a");
}

// One data line: the values of the run and its objective, separated by blanks.
std::string DataLine(const TCalibrationRun& run) {
  // The column order is what the plot commands rely on: the parameter values fill columns 1 to n
  // and the objective is column n + 1. Round-trip formatting keeps close values distinct, unlike
  // the four digits of the titles.
  std::string line;
  for (const double value : run.Values) line += FormatRoundTrip(value) + " ";
  return line + FormatRoundTrip(run.Loss) + "\n";
}

}  // namespace

std::vector<std::string> CalibrationTitleLines(const std::string& observedName,
                                               const TCalibrationSettings& settings,
                                               const TCalibrationResult& result) {
  std::vector<std::string> lines = {"Calibrated: " + observedName};
  std::string values;
  for (std::size_t p = 0; p < result.Values.size(); ++p) {
    values += (p == 0 ? "" : "   ") + ParameterLabel(settings.Parameters[p]) + " = " +
              FormatGeneral(result.Values[p], ShownDigits);
  }
  lines.push_back(values);
  std::string objective = "objective " + std::string(ObjectiveName(settings.Objective.Kind)) + " " +
                          FormatGeneral(result.Final.Loss, ShownDigits);
  // An undefined error of a total is left out of the line, whereas an undefined metric of a series
  // below is shown as n/a.
  if (result.Comparison.RunoffVolume.ErrorPercent) {
    objective += "   " + MetricText("runoff volume error",
                                    result.Comparison.RunoffVolume.ErrorPercent, " %");
  }
  if (result.Comparison.SoilLoss.ErrorPercent) {
    objective +=
        "   " + MetricText("soil loss error", result.Comparison.SoilLoss.ErrorPercent, " %");
  }
  lines.push_back(objective);
  for (const TSeriesFit& fit : result.Comparison.Series) {
    lines.push_back(std::string(QuantityName(fit.Quantity)) + ": " +
                    MetricText("NSE", fit.Statistics.NSE) + ", " +
                    MetricText("KGE", fit.Statistics.KGE) + ", " +
                    MetricText("PBIAS", fit.Statistics.PBIAS, " %"));
  }
  return lines;
}

std::string PlotDotty(const std::filesystem::path& png, const std::string& observedName,
                      const TCalibrationSettings& settings, const TCalibrationResult& result,
                      const std::string& gnuplotProgram) {
  const int count = static_cast<int>(settings.Parameters.size());
  const int columns = std::min(count, DottyColumns);
  // Division rounded up, so a partly filled last row still counts: 4 parameters give (4 + 2) / 3 =
  // 2 rows of 3 columns, and an image of 1260 by 780 pixels.
  const int rows = (count + DottyColumns - 1) / DottyColumns;
  const std::string terminal = "pngcairo size " + std::to_string(DottyPanelWidth * columns) + "," +
                               std::to_string(DottyPanelHeight * rows + TitleHeight) +
                               " font 'sans,10'";
  // The normal runs (the final one among them) and the calibrated values.
  std::string body = "$runs << EOD\n";
  for (const TCalibrationRun& run : result.Runs) {
    if (run.Normal) body += DataLine(run);
  }
  // Kept as a block of its own with the same columns, so that one pair of column numbers serves
  // both the runs and the ringed point.
  body += "EOD\n$calibrated << EOD\n" + DataLine(result.Final) + "EOD\n";
  body +=
      "set multiplot layout " + std::to_string(rows) + "," + std::to_string(columns) + " title " +
      GnuplotTitle({"Dotty plot: " + observedName,
                    "objective " + std::string(ObjectiveName(settings.Objective.Kind)) +
                        " of every normal run (lower is better)"}) +
      " noenhanced\nset grid\nset key top right\nset yrange [0:*]\n" + "set ylabel 'objective'\n";
  // The behavioural threshold as a dashed line across every panel.
  const std::optional<TBehaviouralRanges> behavioural = BehaviouralRanges(result.Runs);
  // The leading comma makes this a further curve of the plot command it is appended to; without
  // behavioural ranges the text is empty and the command ends after the calibrated point.
  const std::string threshold =
      behavioural ? ", " + FormatRoundTrip(behavioural->Threshold) +
                        " with lines dt 2 lc rgb '#2ca02c' title 'behavioural threshold'"
                  : "";
  for (int p = 0; p < count; ++p) {
    const TCalibrationParameter& parameter = settings.Parameters[p];
    // gnuplot counts columns from 1: with 3 parameters the first panel plots 1:4 and the last 3:4.
    const std::string x = std::to_string(p + 1), y = std::to_string(count + 1);
    // gnuplot keeps settings from one panel to the next, so a linear parameter has to switch off
    // the log axis that an earlier one may have set.
    body += std::string(SearchedOnLogScale(parameter) ? "set logscale x\n" : "unset logscale x\n") +
            "set xrange [" + FormatRoundTrip(parameter.Low) + ":" +
            FormatRoundTrip(parameter.High) + "]\n" + "set xlabel " +
            GnuplotLabel(ParameterLabel(parameter)) + " noenhanced\n" + "plot $runs using " + x +
            ":" + y + " with points pt 7 ps 0.6 lc rgb '#1f77b4' title 'runs', $calibrated using " +
            x + ":" + y + " with points pt 6 ps 2.5 lw 2 lc rgb '#d62728' title 'calibrated'" +
            threshold + "\n";
  }
  body += "unset multiplot\n";
  return DrawWithGnuplot(png, terminal, body, gnuplotProgram);
}

}  // namespace orvante::cli
