// Table, JSON and plot of a comparison of observed and simulated series.
#include "cli/comparison_output.h"

#include <unistd.h>

#include "base/errors.h"
#include "base/gnuplot_text.h"
#include "base/number_format.h"
#include "reports/report_files.h"
#include "services/file_operations.h"
#include "services/output_transaction.h"

namespace orvante::cli {

namespace {

// Presents one comparison in three forms: a text table, a JSON object and a gnuplot image. The
// table and the JSON keep the working units, while the plot rescales some quantities through
// PlotUnit. PlotComparison assembles a script from one Panel per quantity and passes it to
// DrawWithGnuplot, which saves the script, runs the plotter and puts the image in place. Undefined
// values travel as empty optionals up to the point of output, where they become "n/a" or null.
constexpr int TableDigits = 4;       // significant digits of the table
constexpr int PlotDigits = 8;        // significant digits of the plotted values
constexpr int PanelHeight = 380;     // [pixels] height of one plot panel
constexpr int PlotWidth = 1000;      // [pixels]
constexpr int TitleLineHeight = 20;  // [pixels] of a line of the title

std::string Text(const std::optional<double>& value, const std::string& unit = "") {
  if (!value) return "n/a";
  return FormatGeneral(*value, TableDigits) + (unit.empty() ? "" : " " + unit);
}

// Undefined values become null rather than being dropped, so a reader of the JSON finds the same
// keys in every comparison.
nlohmann::json Json(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

std::string Signed(const std::optional<double>& value, const std::string& unit) {
  if (!value) return "n/a";
  // A negative number brings its own sign and zero gets none; an error of 12.3456 with unit "%"
  // reads "+12.35 %".
  return (*value > 0.0 ? "+" : "") + Text(value, unit);
}

void PrintTotal(std::ostream& out, const char* label, const TTotalFit& total, const char* unit) {
  out << "  " << label << "observed " << Text(total.Observed, unit) << ", simulated "
      << Text(total.Simulated, unit) << ", error " << Signed(total.Error, unit) << " ("
      << Signed(total.ErrorPercent, "%") << ")\n";
}

nlohmann::json TotalJson(const TTotalFit& total) {
  return {{"observed", Json(total.Observed)},
          {"simulated", Json(total.Simulated)},
          {"error", Json(total.Error)},
          {"error_percent", Json(total.ErrorPercent)}};
}

// The unit a plot shows a quantity in, and the factor from the working unit.
struct TPlotUnit {
  const char* Label;
  // Multiplies simulated and observed values alike, so both curves share the axis: a discharge of
  // 0.0025 m^3/s is drawn as 2.5 l/s.
  double Factor;
};
TPlotUnit PlotUnit(TQuantity quantity) {
  switch (quantity) {
    case TQuantity::Discharge:
      return {"Discharge (l/s)", 1000.0};
    case TQuantity::RunoffRate:
      return {"Runoff rate (mm/h)", 1.0};
    case TQuantity::MassConcentration:
      return {"Sediment concentration (g/l)", 1.0};
    case TQuantity::VolumeConcentration:
      return {"Sediment concentration (m^3/m^3)", 1.0};
    case TQuantity::SedimentDischarge:
      return {"Sediment discharge (g/s)", 1000.0};
  }
  return {"", 1.0};
}

// The data block and plot command of one panel.
std::string Panel(int index, TQuantity quantity, const TObservedSeries& observed,
                  const TSimulatedSeries& simulated) {
  const TPlotUnit unit = PlotUnit(quantity);
  // The index keeps the block names apart, since all panels share one script: $sim1 and $obs1,
  // then $sim2 and $obs2.
  const std::string name = std::to_string(index);
  std::string script = "$sim" + name + " << EOD\n";
  for (const TStepRow& row : simulated.Rows) {
    script += FormatGeneral(row.Time, PlotDigits) + " " +
              FormatGeneral(SimulatedValue(simulated, row, quantity) * unit.Factor, PlotDigits) +
              "\n";
  }
  script += "EOD\n";
  std::string observedData;
  // Find gives a null pointer for a quantity that was not observed; the panel then shows the
  // simulated line alone.
  if (const TObservedColumn* column = observed.Find(quantity)) {
    for (std::size_t i = 0; i < observed.Time.size(); ++i) {
      // Values runs parallel to Time, and an empty entry is a gap in the observations: it is
      // skipped, not plotted as zero.
      if (!column->Values[i]) continue;
      observedData += FormatGeneral(observed.Time[i], PlotDigits) + " " +
                      FormatGeneral(*column->Values[i] * unit.Factor, PlotDigits) + "\n";
    }
  }
  std::string plot =
      "plot $sim" + name + " using 1:2 with lines lw 2 lc rgb '#1f4e9c' title 'simulated'";
  // The observed curve is added only if at least one point remains, so the plot command does not
  // refer to an empty block.
  if (!observedData.empty()) {
    script += "$obs" + name + " << EOD\n" + observedData + "EOD\n";
    plot +=
        ", $obs" + name + " using 1:2 with points pt 7 ps 0.9 lc rgb '#c0392b' title 'observed'";
  }
  // The data blocks go first because gnuplot must have read a block before a plot command names
  // it.
  return script + "set ylabel " + GnuplotString(unit.Label) + "\n" + plot + "\n";
}

}  // namespace

void PrintComparison(std::ostream& out, const TComparison& comparison) {
  for (const TSeriesFit& fit : comparison.Series) {
    const TFitStatistics& s = fit.Statistics;
    const std::string unit = QuantityUnit(fit.Quantity);
    out << QuantityName(fit.Quantity) << " [" << unit << "], " << s.Count
        << " observations compared\n"
        << "  NSE            " << Text(s.NSE) << "\n"
        << "  KGE            " << Text(s.KGE) << "   (r " << Text(s.R) << ", alpha "
        << Text(s.Alpha) << ", beta " << Text(s.Beta) << ")\n"
        << "  PBIAS          " << Signed(s.PBIAS, "%") << "\n"
        << "  RMSE           " << Text(s.RMSE, unit) << "\n"
        << "  peak           observed " << Text(fit.ObservedPeak, unit) << " at "
        << Text(fit.ObservedPeakTime, "min") << ", simulated " << Text(fit.SimulatedPeak, unit)
        << " at " << Text(fit.SimulatedPeakTime, "min") << "\n"
        << "  peak error     " << Signed(fit.PeakError, unit) << " ("
        << Signed(fit.PeakErrorPercent, "%") << "), time " << Signed(fit.PeakTimeError, "min")
        << "\n";
  }
  out << "totals\n";
  PrintTotal(out, "runoff volume  ", comparison.RunoffVolume, "m^3");
  PrintTotal(out, "soil loss      ", comparison.SoilLoss, "kg");
  out << "  time to runoff observed " << Text(comparison.ObservedTimeToRunoff, "min")
      << ", simulated " << Text(comparison.SimulatedTimeToRunoff, "min") << ", error "
      << Signed(comparison.TimeToRunoffError, "min") << "\n";
}

nlohmann::json ComparisonJson(const TComparison& comparison) {
  // Starting from an explicit array makes a comparison without series come out as [] instead of
  // null.
  nlohmann::json series = nlohmann::json::array();
  for (const TSeriesFit& fit : comparison.Series) {
    const TFitStatistics& s = fit.Statistics;
    series.push_back({{"quantity", QuantityName(fit.Quantity)},
                      {"unit", QuantityUnit(fit.Quantity)},
                      {"count", s.Count},
                      {"nse", Json(s.NSE)},
                      {"kge", Json(s.KGE)},
                      {"r", Json(s.R)},
                      {"alpha", Json(s.Alpha)},
                      {"beta", Json(s.Beta)},
                      {"pbias_percent", Json(s.PBIAS)},
                      {"rmse", Json(s.RMSE)},
                      {"observed_peak", Json(fit.ObservedPeak)},
                      {"observed_peak_time_min", Json(fit.ObservedPeakTime)},
                      {"simulated_peak", Json(fit.SimulatedPeak)},
                      {"simulated_peak_time_min", Json(fit.SimulatedPeakTime)},
                      {"peak_error", Json(fit.PeakError)},
                      {"peak_error_percent", Json(fit.PeakErrorPercent)},
                      {"peak_time_error_min", Json(fit.PeakTimeError)}});
  }
  return {{"series", series},
          {"runoff_volume_m3", TotalJson(comparison.RunoffVolume)},
          {"soil_loss_kg", TotalJson(comparison.SoilLoss)},
          {"time_to_runoff_min",
           {{"observed", Json(comparison.ObservedTimeToRunoff)},
            {"simulated", Json(comparison.SimulatedTimeToRunoff)},
            {"error", Json(comparison.TimeToRunoffError)}}}};
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& text) {
  try {
    WriteFileReplacing(path, text);
  } catch (const EInOutError& error) {
    // The change of type decides the exit status: StatusOf answers EOutputError with 3 and other
    // exceptions with 2.
    throw EOutputError(error.what());
  }
}

std::string DrawWithGnuplot(const std::filesystem::path& target, const std::string& terminal,
                            const std::string& body, const std::string& gnuplotProgram) {
  // Absolute paths: a plotter named with a directory runs in that directory.
  const std::filesystem::path png = std::filesystem::absolute(target);
  std::filesystem::path script = png;
  // The script lies beside the image under the same stem and stays there whether or not the
  // drawing succeeds: a.png goes with a.gnuplot.
  script.replace_extension(".gnuplot");
  // gnuplot draws into a hidden file in the target's folder, such as .a.png.812 for process 812.
  // The rename then stays within one folder, and an earlier image remains until a complete new one
  // replaces it.
  const std::filesystem::path image =
      png.parent_path() / ("." + png.filename().string() + "." + std::to_string(::getpid()));
  // The closing "set output" makes gnuplot finish and close the image file. A script that cannot
  // be written raises EOutputError, unlike the drawing failures below, which are returned as text.
  WriteWholeFile(script, "set terminal " + terminal + "\nset output " +
                             GnuplotFileName(image.string()) + "\n" + body + "set output\n");

  int status = 0;
  try {
    status = RunProgram(gnuplotProgram, {script.string()});
  } catch (const EOrvanteError& error) {
    // A plotter that could not be run is reported to the caller as a reason, so the files already
    // written can still be kept.
    return error.what();
  }
  std::error_code failed;
  // Exit status 0 alone is not enough: the image must also exist before it may take the target's
  // name.
  if (status == 0 && std::filesystem::is_regular_file(image)) {
    std::filesystem::rename(image, png, failed);
    if (!failed) return "";
  }
  // Clears away a partial image; the error code is ignored because the drawing has already failed
  // and the message below reports that.
  std::filesystem::remove(image, failed);
  return gnuplotProgram + " did not draw " + png.string() + " (exit status " +
         std::to_string(status) + ")";
}

std::string GnuplotTitle(const std::vector<std::string>& lines) {
  std::string title;
  for (const std::string& line : lines) {
    // Lines are joined by gnuplot's string concatenation, with the dot operator around a quoted
    // newline, so each label keeps its own quoting.
    title += (title.empty() ? "" : ".\"\\n\".") + GnuplotLabel(line);
  }
  // The title keyword in the script needs an operand, so an empty list yields an empty label.
  return title.empty() ? GnuplotLabel("") : title;
}

std::string PlotComparison(const std::filesystem::path& target,
                           const std::vector<std::string>& titleLines,
                           const TObservedSeries& observed, const TSimulatedSeries& simulated,
                           const std::string& gnuplotProgram) {
  // The first panel is always there: without an observed water series it shows the simulated
  // discharge, for example when the observations hold just totals.
  std::vector<TQuantity> panels = {observed.Water() ? observed.Water()->Quantity
                                                    : TQuantity::Discharge};
  if (const TObservedColumn* sediment = observed.Sediment()) panels.push_back(sediment->Quantity);
  // One title line more than given is reserved as margin: two panels and one title line make 760 +
  // 20 + 20 = 800 pixels.
  const int height = PanelHeight * static_cast<int>(panels.size()) + TitleLineHeight +
                     TitleLineHeight * static_cast<int>(titleLines.size());
  const std::string terminal = "pngcairo size " + std::to_string(PlotWidth) + "," +
                               std::to_string(height) + " font 'sans,10'";
  std::string body = "set multiplot layout " + std::to_string(panels.size()) + ",1 title " +
                     GnuplotTitle(titleLines) + " noenhanced\n" +
                     "set grid\nset key top left\nset xlabel 'Time (min)'\n";
  for (std::size_t i = 0; i < panels.size(); ++i) {
    body += Panel(static_cast<int>(i + 1), panels[i], observed, simulated);
  }
  body += "unset multiplot\n";
  return DrawWithGnuplot(target, terminal, body, gnuplotProgram);
}

}  // namespace orvante::cli
