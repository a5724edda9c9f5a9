// The input check (see input_check.h). Element rows are named by element number, row and
// the line the row starts on in an orderly file (row r on line r + 3); the rainfall by line.
#include "data/input_check.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <string_view>

#include "base/checked_array.h"
#include "base/number_format.h"
#include "data/element_columns.h"
#include "data/text_tokens.h"

namespace orvante {

namespace {

constexpr int TitleLine = 3;                // the column-title line
constexpr int FirstElementLine = 4;         // title, header and column-title lines come first
constexpr double EndMargin = 0.001;         // [time units] a run ends this much before the rain
constexpr double DrainableMoisture = 0.03;  // [v/v] moisture the soil layer never gives up

// The memory bound on the time steps of a run. A run keeps, for every time step, its step
// series (time, rain, infiltration, the inflows, the outlet's row: about 200 bytes) and, in the
// hydrograph store, the discharge and the sediment concentration of every element and two
// more entries (16 bytes each); the whole of it is held to StateBudgetBytes, so that a run,
// or one run per core of an ensemble, fits the memory of an ordinary computer.
constexpr double StepsAddedToTheRun = 3;       // [steps] Ceil(SimulationTime / TimeStep) + 3
constexpr double StepSeriesBytes = 200.0;      // [bytes per step]
constexpr double StoreBytesPerElement = 16.0;  // [bytes per step and element]
constexpr double StoreExtraElements = 2.0;     // [elements] the store's two extra entries
constexpr double StateBudgetBytes = 1024.0 * 1024.0 * 1024.0;  // [bytes] 1 GiB
constexpr double BytesPerMegabyte = 1024.0 * 1024.0;

class TChecker {
 public:
  TChecker(const TCatchment& catchment, const TEvent* event, const TInputSources& sources)
      : catchment_(catchment), event_(event), sources_(sources) {}

  TInputCheck Run() {
    CheckRainfall();
    CheckHeader();
    CheckStepCount();
    CheckSimulatedWindow();
    for (int i = 0; i < catchment_.StoredElementCount; ++i) CheckElement(i);
    CheckCircles();
    CheckColumnTitles();
    CheckCatchmentText();
    for (std::string& warning : SensibleRangeWarnings(catchment_)) {
      result_.Warnings.push_back(sources_.CatchmentName + ": " + std::move(warning));
    }
    return std::move(result_);
  }

 private:
  const TElement& Element(int i) const { return catchment_.Arr_elements[i]; }
  bool IsPlane(int i) const { return Element(i).ElementKind == TElementKind::Plane; }

  // "file:line: element N (row r), " for element index i.
  std::string At(int i) const {
    return sources_.CatchmentName + ":" + std::to_string(FirstElementLine + i) + ": element " +
           FormatInteger(Element(i).ElementNo) + " (row " + std::to_string(i + 1) + "), ";
  }
  void Refuse(std::string text) { result_.Refusals.push_back(std::move(text)); }

  // Rainfall lines 1..n: times increase, depths never go down, the rain outlasts 0.001.
  void CheckRainfall() {
    if (event_ == nullptr) return;
    const auto line = [this](int k) { return sources_.RainfallName + ":" + std::to_string(k); };
    const int n = event_->SeriesCount;
    for (int k = 2; k <= n; ++k) {
      const double t0 = event_->TimeColumn[1][k - 1];
      const double t1 = event_->TimeColumn[1][k];
      if (!(t1 > t0)) {
        Refuse(line(k) + ": time " + FormatGeneral(t1) +
               (t1 < t0 ? " goes back from" : " repeats") + " the time " + FormatGeneral(t0) +
               " of line " + std::to_string(k - 1) +
               ": rainfall times must increase (the intensity of an interval divides by its "
               "length)");
      }
      const double d0 = event_->RainColumn[1][k - 1];
      const double d1 = event_->RainColumn[1][k];
      if (d1 < d0) {
        Refuse(line(k) + ": cumulative rainfall " + FormatGeneral(d1) + " mm is less than the " +
               FormatGeneral(d0) + " mm of line " + std::to_string(k - 1) +
               ": a cumulative depth never goes down");
      }
    }
    const double last = event_->TimeColumn[1][n];
    if (n >= 1 && !(last > EndMargin)) {
      Refuse(line(n) + ": the rainfall ends at time " + FormatGeneral(last) +
             ": a run stops 0.001 before the last rainfall time, so nothing would be simulated");
    }
  }

  void CheckHeader() {
    const TCatchmentRec& header = catchment_.TCatchmentRec;
    const std::string at = sources_.CatchmentName + ":2: header, ";
    if (!(header.SimulationTime > 0.0)) {
      Refuse(at + "SimulationTime " + FormatGeneral(header.SimulationTime) +
             ": the simulated time must be positive");
    }
    if (!(header.TimeStep > 0.0)) {
      Refuse(at + "TimeStep " + FormatGeneral(header.TimeStep) +
             ": the time step must be positive");
    }
    if (header.TimeUnits < 1 || header.TimeUnits > 3) {
      Refuse(at + "TimeUnits " + FormatInteger(header.TimeUnits) +
             ": the time unit must be 1 (seconds), 2 (minutes) or 3 (hours)");
    }
  }

  // The header's time step and simulated time, positive both (refused above otherwise).
  bool HasTimes() const {
    const TCatchmentRec& header = catchment_.TCatchmentRec;
    return header.SimulationTime > 0.0 && header.TimeStep > 0.0;
  }

  // The run's time steps, Ceil(SimulationTime / TimeStep) + 3, against the memory bound.
  void CheckStepCount() {
    if (!HasTimes()) return;
    const TCatchmentRec& header = catchment_.TCatchmentRec;
    const double steps = std::ceil(header.SimulationTime / header.TimeStep) + StepsAddedToTheRun;
    const double elements = std::max(catchment_.StoredElementCount, 0);
    const double bytesPerStep =
        StepSeriesBytes + StoreBytesPerElement * (elements + StoreExtraElements);
    const double maxSteps = std::floor(StateBudgetBytes / bytesPerStep);
    if (!(steps > maxSteps)) return;
    // The smallest time step that fits, rounded up to three significant digits.
    const double fits = header.SimulationTime / (maxSteps - StepsAddedToTheRun);
    const double unit = std::pow(10.0, std::floor(std::log10(fits)) - 2.0);
    const double smallestStep = std::ceil(fits / unit) * unit;
    Refuse(sources_.CatchmentName + ":2: header, SimulationTime " +
           FormatGeneral(header.SimulationTime) + " and TimeStep " +
           FormatGeneral(header.TimeStep) + " give " + FormatGeneral(steps) +
           " time steps: a run keeps every element's outflow at every step (about " +
           FormatFixed(bytesPerStep, 15, 0) + " bytes per step for " +
           FormatInteger(static_cast<int>(elements)) + " elements) and its state is held to " +
           FormatFixed(StateBudgetBytes / BytesPerMegabyte, 15, 0) + " MB, so at most " +
           FormatFixed(maxSteps, 15, 0) + " steps: take a TimeStep of at least " +
           FormatGeneral(smallestStep, 3));
  }

  // The simulated window [0, end]: end is SimulationTime, or 0.001 before the last rainfall
  // time when the rainfall ends first. It must hold one time step, and the rain must start
  // inside it: the first rainfall time, and the start of the first interval in which the
  // cumulative depth grows, must come before its end (a rainfall without any rain is left to
  // the run).
  void CheckSimulatedWindow() {
    if (!HasTimes()) return;
    const TCatchmentRec& header = catchment_.TCatchmentRec;
    double end = header.SimulationTime;
    std::string endText = "SimulationTime " + FormatGeneral(end);
    if (event_ != nullptr && event_->SeriesCount >= 1) {
      const double last = event_->TimeColumn[1][event_->SeriesCount];
      if (!(last > EndMargin)) return;  // refused with the rainfall
      if (!(last > end)) {
        end = last - EndMargin;
        endText = "the simulated time " + FormatGeneral(end) + " (0.001 before the rainfall's " +
                  "last time " + FormatGeneral(last) + ")";
      }
    }
    if (end < header.TimeStep) {
      Refuse(sources_.CatchmentName + ":2: header, " + endText + " is shorter than one TimeStep " +
             FormatGeneral(header.TimeStep) + ": not one time step would be simulated");
    }
    if (event_ == nullptr || event_->SeriesCount < 1) return;
    const int n = event_->SeriesCount;
    int start = 1;  // the line of the rain's start
    while (start < n && !(event_->RainColumn[1][start + 1] > event_->RainColumn[1][start]) &&
           event_->TimeColumn[1][start] < end) {
      ++start;
    }
    if (start == n && n > 1) return;  // no rain at all
    const double first = event_->TimeColumn[1][start];
    if (!(first < end)) {
      Refuse(sources_.RainfallName + ":" + std::to_string(start) +
             ": the rainfall starts at time " + FormatGeneral(first) +
             ", at or after the end of the simulated window (" + endText +
             "): none of it falls in the simulated time");
    }
  }

  // A channel of length 0 passes its upper inflow and sedigraph through; side planes spread
  // their inflow over the channel's length, which must then be positive.
  void CheckChannelLength(int i) {
    const TElement& e = Element(i);
    if (e.Length < 0.0 || !std::isfinite(e.Length)) {
      RequirePositive(i, "Length", e.Length);
    } else if (e.Length == 0.0 && (e.RightPlane > 0 || e.LeftPlane > 0)) {
      Refuse(At(i) +
             "Length 0: a channel with side planes must have a positive length (their "
             "inflow per metre of channel divides by it); without side planes a channel "
             "of length 0 passes its upper inflow through");
    }
  }

  void RequirePositive(int i, const char* field, double value) {
    if (!(value > 0.0)) {
      Refuse(At(i) + field + " " + FormatGeneral(value) +
             ": must be positive, the model divides by it");
    }
  }

  void CheckElement(int i) {
    const TElement& e = Element(i);
    if (IsPlane(i)) {
      RequirePositive(i, "Length", e.Length);
      RequirePositive(i, "Width", e.Width);
      RequirePositive(i, "NonErodibleDepth", e.NonErodibleDepth);
      RequirePositive(i, "CapillaryDrive", e.CapillaryDrive);
      if (!(e.MaxMoisture > e.InitialMoisture)) {
        Refuse(At(i) + "MaxMoisture " + FormatGeneral(e.MaxMoisture) +
               ": must be above InitialMoisture " + FormatGeneral(e.InitialMoisture) +
               " (the infiltration divides by their difference)");
      }
      if (!(e.MaxMoisture > DrainableMoisture)) {
        Refuse(
            At(i) + "MaxMoisture " + FormatGeneral(e.MaxMoisture) +
            ": must be above 0.03 (the soil water redistribution divides by MaxMoisture - 0.03)");
      }
      if (e.SoilTimeParam == 0.0 && (e.Cohesion != 0.0 || e.Erodibility != 0.0)) {
        result_.Warnings.push_back(
            At(i) + "SoilTimeParam 0: the cohesion stays at a quarter of " +
            FormatGeneral(e.Cohesion) + " kPa and the erodibility at four times " +
            FormatGeneral(e.Erodibility) + " g/J for the whole event (the soil never settles)");
      }
    } else {
      RequirePositive(i, "BottomWidth", e.BottomWidth);
      CheckChannelLength(i);
    }
    for (const auto& [field, number] : Contributors(i)) {
      if (number == e.ElementNo) {
        Refuse(At(i) + field + " " + FormatInteger(number) + ": the element drains into itself");
      } else if (FindElementIndex(catchment_, number) < 0) {
        Refuse(At(i) + field + " " + FormatInteger(number) + ": names no element of the catchment");
      }
    }
  }

  // The contributor fields that the element's procedure looks up, with their numbers (values
  // of 0 or less mean none). A plane looks up only its upper plane.
  std::vector<std::pair<const char*, std::int32_t>> Contributors(int i) const {
    const TElement& e = Element(i);
    std::vector<std::pair<const char*, std::int32_t>> all{{"UpperPlane", e.UpperPlane}};
    if (!IsPlane(i)) {
      all.insert(all.end(), {{"UpperChannel1", e.UpperChannel1},
                             {"UpperChannel2", e.UpperChannel2},
                             {"RightPlane", e.RightPlane},
                             {"LeftPlane", e.LeftPlane}});
    }
    std::erase_if(all, [](const auto& c) { return c.second <= 0; });
    return all;
  }

  // Contributors that lead back to an element form a circle: no order computes them.
  void CheckCircles() {
    const int n = catchment_.StoredElementCount;
    enum { Unseen, OnPath, Done };
    std::vector<int> state(static_cast<std::size_t>(n), Unseen);
    std::vector<int> path;
    const std::function<void(int)> visit = [&](int i) {
      state[static_cast<std::size_t>(i)] = OnPath;
      path.push_back(i);
      for (const auto& [field, number] : Contributors(i)) {
        const int j = FindElementIndex(catchment_, number);
        if (j < 0 || j == i) continue;  // refused above
        if (state[static_cast<std::size_t>(j)] == OnPath) {
          std::string circle;
          bool inCircle = false;
          for (const int k : path) {
            inCircle = inCircle || k == j;
            if (inCircle) circle += FormatInteger(Element(k).ElementNo) + " <- ";
          }
          Refuse(At(i) + field + " " + FormatInteger(number) + ": contributors form a circle (" +
                 circle + FormatInteger(Element(j).ElementNo) +
                 "), so no element of it can be computed first");
        } else if (state[static_cast<std::size_t>(j)] == Unseen) {
          visit(j);
        }
      }
      path.pop_back();
      state[static_cast<std::size_t>(i)] = Done;
    };
    for (int i = 0; i < n; ++i) {
      if (state[static_cast<std::size_t>(i)] == Unseen) visit(i);
    }
  }

  // The blank-separated words of a line.
  static std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && !IsBlank(line[i])) continue;
      if (i > start) words.push_back(line.substr(start, i - start));
      start = i + 1;
    }
    return words;
  }
  static int TokenCount(std::string_view line) { return static_cast<int>(Words(line).size()); }

  // The column-title line, when most of its words are column titles (a line such as "column
  // titles" only marks the place): each title must be one of its position's, because the
  // reader takes a row's values by their position and never reads the titles, so two columns
  // swapped together with their titles would each feed the other's parameter.
  void CheckColumnTitles() {
    const std::vector<std::string>& lines = sources_.CatchmentLines;
    if (CountLeadingLines(lines) < TitleLine) return;
    const std::vector<std::string_view> titles = Words(lines[TitleLine - 1]);
    const auto named = std::ranges::count_if(titles, IsColumnTitle);
    if (2 * static_cast<std::size_t>(named) <= titles.size()) return;
    const std::span<const TElementColumn> columns = ElementColumns();
    for (std::size_t p = 0; p < std::min(titles.size(), columns.size()); ++p) {
      if (IsTitleOf(columns[p], titles[p])) continue;
      Refuse(sources_.CatchmentName + ":" + std::to_string(TitleLine) + ": column " +
             std::to_string(p + 1) + " is titled " + Quoted(titles[p]) + " where " +
             ExpectedTitle(columns[p]) +
             " is expected: a row's values are read by their position, not by the titles");
    }
  }

  // The element table in the text: rows against the column titles, and rows after an empty
  // line that the reader would drop.
  void CheckCatchmentText() {
    const std::vector<std::string>& lines = sources_.CatchmentLines;
    const int leading = CountLeadingLines(lines);
    if (leading < FirstElementLine) return;
    const int titles = TokenCount(lines[TitleLine - 1]);
    for (int l = FirstElementLine; l <= leading; ++l) {
      const int values = TokenCount(lines[static_cast<std::size_t>(l - 1)]);
      const std::string at = sources_.CatchmentName + ":" + std::to_string(l) + ": element row " +
                             std::to_string(l - FirstElementLine + 1) + " has " +
                             std::to_string(values) + " values";
      if (values > titles && values > ElementColumnCount) {
        result_.Warnings.push_back(
            at + ", more than the " + std::to_string(titles) +
            " titles of the column-title line: values past the " +
            std::to_string(ElementColumnCount) +
            "th are ignored, but a value too many before them shifts every later column");
      } else if (values < ElementColumnCount) {
        result_.Warnings.push_back(at + ", fewer than the " + std::to_string(ElementColumnCount) +
                                   " of a row: the reader takes the missing ones from the next "
                                   "line");
      }
    }
    for (std::size_t l = static_cast<std::size_t>(leading) + 1; l < lines.size(); ++l) {
      const std::string_view line = TrimBlanks(lines[l]);
      const std::string_view first = line.substr(0, line.find_first_of(" \t"));
      if (TokenCount(line) >= ElementColumnCount &&
          ParseRealToken(first).Status == TNumberStatus::Ok) {
        Refuse(sources_.CatchmentName + ":" + std::to_string(leading + 1) +
               ": an empty line ends the element table, but line " + std::to_string(l + 1) +
               " holds another element row, which the reader would drop: remove the empty line");
        return;
      }
    }
  }

  const TCatchment& catchment_;
  const TEvent* event_;
  const TInputSources& sources_;
  TInputCheck result_;
};

}  // namespace

TInputCheck CheckInputs(const TCatchment& catchment, const TEvent* event,
                        const TInputSources& sources) {
  return TChecker(catchment, event, sources).Run();
}

}  // namespace orvante
