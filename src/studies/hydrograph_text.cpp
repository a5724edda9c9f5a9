// Reading a hydrograph file's text back into a simulated series.
#include "studies/hydrograph_text.h"

#include <array>
#include <cmath>

#include "base/errors.h"
#include "base/number_format.h"
#include "base/units.h"
#include "data/text_tokens.h"

namespace orvante {

namespace {

// Rebuilds a simulated series from printed results in two forms, blank-separated hydrograph text
// and a comma-separated table. The first parser starts a new series: it takes the area from a
// comment line, derives the density from the row with the largest load and replaces rounded times
// by multiples of a reconstructed step. The second refines an existing series with the table's
// rows, density and step but leaves its area alone. Both stop at the first bad row with an
// EConvertError that names source and line.
constexpr int ColumnCount = 7;
// The extra 1e-9 keeps a time on the very edge of the rounding interval inside it despite binary
// rounding error.
constexpr double PrintedHalfWidth = 0.005 + 1e-9;  // [min] rounding of a 2-decimal time
constexpr int MaxStepDecimals = 6;                 // decimals of seconds tried for the step
constexpr std::string_view AreaLabel = "Contributing area:";
constexpr int TableColumnCount = 9;  // columns of hydrographs.csv
constexpr std::string_view TableHeaderStart = "element,time [min],";

// The particle density [Mg/m^3] of a row that carries sediment (its sediment discharge [kg/min]
// is 60 Q 1000 C SG with Q [m^3/min] = dischargePerMinute), updated from the row of the largest
// load so far (load [kg/min]).
void TakeDensity(const TStepRow& row, double dischargePerMinute, double& load,
                 TSimulatedSeries& simulated) {
  // The load starts at 0, so rows without sediment never count and the density keeps its default
  // if no row qualifies. Among equal loads the first one stays. The other two conditions keep the
  // divisor positive.
  if (row.SedimentDischarge > load && dischargePerMinute > 0.0 && row.Concentration > 0.0) {
    load = row.SedimentDischarge;
    // With water at 1000 kg/m^3, a load of 53 kg/min at 2 m^3/min and concentration 0.01 gives 53
    // / (2 * 1000 * 0.01) = 2.65.
    simulated.SpecificGravity =
        row.SedimentDischarge / (dischargePerMinute * units::WaterDensity * row.Concentration);
  }
}

// The contributing area [m^2] of the header line, or 0.
double ParseArea(std::string_view line) {
  const std::size_t at = line.find(AreaLabel);
  if (at == std::string_view::npos) return 0.0;
  std::string_view rest = TrimBlanks(line.substr(at + AreaLabel.size()));
  // Cuts off the unit: "120.5 m^2" becomes "120.5". Without a blank, find returns npos and the
  // whole rest is kept.
  rest = rest.substr(0, rest.find(' '));
  const TParsedReal area = ParseRealToken(rest);
  return area.Status == TNumberStatus::Ok ? area.Value : 0.0;
}

}  // namespace

double ReconstructStep(const std::vector<double>& times) {
  // The rows are taken as j * dt from j = 0, so a first time that cannot be a rounded 0 rules out
  // a constant step.
  if (times.size() < 2 || std::abs(times.front()) > PrintedHalfWidth) return 0.0;
  double low = 0.0, high = INFINITY;  // [min] bounds of the step that every time allows
  for (std::size_t j = 1; j < times.size(); ++j) {
    // Each printed time confines the step to an interval that narrows as j grows, and the loop
    // intersects them. Times 0, 0.33, 0.67, 1.00 allow about 0.3325 to 0.335 min, that is 19.95 to
    // 20.1 s.
    low = std::max(low, (times[j] - PrintedHalfWidth) / static_cast<double>(j));
    high = std::min(high, (times[j] + PrintedHalfWidth) / static_cast<double>(j));
  }
  // An empty intersection means that no single step reproduces all the times.
  if (!(low <= high) || high <= 0.0) return 0.0;
  double scale = 1.0;
  for (int decimals = 0; decimals <= MaxStepDecimals; ++decimals, scale *= 10.0) {
    // Rounding up gives the smallest number with this many decimals that is not below the lower
    // bound; if it exceeds the upper bound, none fits and one more decimal is tried. From 19.95 to
    // 20.1 s the first try already gives 20 s.
    const double seconds = std::ceil(low * units::SecondsPerMinute * scale) / scale;
    if (seconds > 0.0 && seconds <= high * units::SecondsPerMinute) {
      return seconds / units::SecondsPerMinute;
    }
  }
  // Reached when the interval holds no such number, or when its lower bound is 0, which rounds up
  // to 0 at every scale. The midpoint still agrees with every printed time.
  return (low + high) / 2.0;
}

TSimulatedSeries ParseHydrographText(std::string_view text, const std::string& source) {
  TSimulatedSeries simulated;
  double densityLoad = 0.0;  // [kg/min] sediment discharge of the row the density comes from
  int lineNo = 0;
  for (std::size_t start = 0; start < text.size();) {
    // The last line may lack its line end: npos is capped to the text size, and start then moves
    // past the end and stops the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    // Counted before blank and comment lines are skipped, so messages give the true line of the
    // file.
    ++lineNo;
    if (line.empty()) continue;
    if (line.front() == '#') {
      // The first positive area wins; later comment lines are searched only while none has been
      // found.
      if (simulated.ContributingArea <= 0.0) simulated.ContributingArea = ParseArea(line);
      continue;
    }
    std::array<double, ColumnCount> values{};
    std::size_t position = 0;
    for (int c = 0; c < ColumnCount; ++c) {
      while (position < line.size() && IsBlank(line[position])) ++position;
      const std::size_t begin = position;
      while (position < line.size() && !IsBlank(line[position])) ++position;
      const TParsedReal parsed = ParseRealToken(line.substr(begin, position - begin));
      if (parsed.Status != TNumberStatus::Ok) {
        throw EConvertError(source + ":" + FormatInteger(lineNo) + ": a row of " +
                            FormatInteger(ColumnCount) + " numbers was expected, not " +
                            Quoted(line));
      }
      values[c] = parsed.Value;
    }
    TStepRow row;
    row.Time = values[0];
    row.Rain = values[1];
    row.Infiltration = values[2];
    row.Runoff = values[3];
    row.Discharge = values[4] / units::SecondsPerMinute;  // m^3/min to m^3/s
    row.Concentration = values[5];
    row.SedimentDischarge = values[6];
    // Passes the printed m^3/min value and not row.Discharge, which is already in m^3/s.
    TakeDensity(row, values[4], densityLoad, simulated);
    simulated.Rows.push_back(row);
  }
  std::vector<double> times;
  for (const TStepRow& row : simulated.Rows) times.push_back(row.Time);
  const double step = ReconstructStep(times);  // [min]
  if (step > 0.0) {
    // Removes the rounding of the printed times: with a step of 20 s, row 2 moves from 0.67 to
    // 0.6667 min.
    for (std::size_t j = 0; j < simulated.Rows.size(); ++j) simulated.Rows[j].Time = j * step;
    simulated.StepSeconds = step * units::SecondsPerMinute;
  } else if (times.size() >= 2) {
    // No constant step fits, so the rows keep their printed times and the step becomes the mean
    // spacing over the size - 1 intervals.
    simulated.StepSeconds =
        (times.back() - times.front()) / (times.size() - 1) * units::SecondsPerMinute;
  }
  return simulated;
}

void TakeHydrographTableRows(std::string_view text, int element, const std::string& source,
                             TSimulatedSeries& simulated) {
  // Rows and density collect in locals, so an exception leaves the caller's series unchanged.
  std::vector<TStepRow> rows;
  double densityLoad = 0.0;  // [kg/min] sediment discharge of the row the density comes from
  TSimulatedSeries density;
  int lineNo = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (++lineNo == 1) {
      if (line.substr(0, TableHeaderStart.size()) != TableHeaderStart) {
        throw EConvertError(source + ":1: not the header of a hydrograph table: " + Quoted(line));
      }
      continue;
    }
    if (line.empty()) continue;
    std::array<double, TableColumnCount> values{};
    std::size_t position = 0;
    for (int c = 0; c < TableColumnCount; ++c) {
      const std::size_t comma = std::min(line.find(',', position), line.size());
      const TParsedReal parsed = ParseRealToken(line.substr(position, comma - position));
      // A comma must follow every column except the last and must not follow the last. A line that
      // ends early makes both sides true, a surplus column makes both false, and either case is an
      // error.
      if (parsed.Status != TNumberStatus::Ok ||
          (c + 1 < TableColumnCount) == (comma == line.size())) {
        throw EConvertError(source + ":" + FormatInteger(lineNo) + ": a row of " +
                            FormatInteger(TableColumnCount) + " numbers was expected, not " +
                            Quoted(line));
      }
      values[c] = parsed.Value;
      position = comma + 1;
    }
    // Comes after the whole row has been checked, so a damaged row of another element also stops
    // the reading.
    if (values[0] != element) continue;
    TStepRow row;
    row.Time = values[1];
    row.Rain = values[3];
    row.Infiltration = values[4];
    row.Runoff = values[5];
    row.Discharge = values[6];
    row.Concentration = values[7];
    row.SedimentDischarge = values[8];
    // The table gives m^3/s, while the density formula needs m^3/min.
    TakeDensity(row, values[6] * units::SecondsPerMinute, densityLoad, density);
    rows.push_back(row);
  }
  if (rows.empty()) {
    throw EConvertError(source + ": no row of element " + FormatInteger(element));
  }
  simulated.Rows = std::move(rows);
  // Also overwrites the density when no table row carries sediment; the default of a fresh series
  // then applies.
  simulated.SpecificGravity = density.SpecificGravity;
  // A single row gives no spacing, so the step already in the series stays.
  if (simulated.Rows.size() >= 2) {
    simulated.StepSeconds =
        (simulated.Rows[1].Time - simulated.Rows[0].Time) * units::SecondsPerMinute;
  }
}

}  // namespace orvante
