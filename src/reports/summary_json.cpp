// summary.json: what a run was, what it read and what it computed, for scripts. Figures are
// written as {"value": number, "unit": text} at full double precision; the element figures
// are those of the run's element summaries, the water balance that of the log, completed by
// the rainfall before interception.
#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "base/version.h"
#include "reports/scriptable_outputs.h"

namespace orvante {

namespace {

using Json = nlohmann::ordered_json;

// The nested braces matter: nlohmann turns a list of pairs that each start with a string into an
// object, so Figure(3.5, "mm") gives {"value": 3.5, "unit": "mm"}. The unit text is copied into
// the JSON, so a caller may pass the c_str() of a local string.
Json Figure(double value, const char* unit) {
  return Json{{"value", value}, {"unit", unit}};
}

// Ties a JSON key and a unit to the summary member they describe. The pointer to member lets a
// single loop in ElementsJson write the whole table, so a new row there adds a figure to each
// element. Name has to be unique among an element's figures, because a repeated key would
// overwrite the earlier value.
struct TSummaryField {
  const char* Name;
  double TElementSummary::*Field;
  const char* Unit;
};

// The figures of an element summary, in the record's order.
constexpr TSummaryField SummaryFields[] = {
    {"SlopeRatio", &TElementSummary::SlopeRatio, "1"},
    {"InterrillAlphaRatio", &TElementSummary::InterrillAlphaRatio, "1"},
    {"InterrillDistance", &TElementSummary::InterrillDistance, "m"},
    {"GrossRillErosion", &TElementSummary::GrossRillErosion, "kg"},
    {"GrossInterrillErosion", &TElementSummary::GrossInterrillErosion, "kg"},
    {"NetErosion", &TElementSummary::NetErosion, "kg"},
    {"AreaFactor", &TElementSummary::AreaFactor, "t/ha/kg"},
    {"NetErosionPerArea", &TElementSummary::NetErosionPerArea, "t/ha"},
    {"TotalRunoffVolume", &TElementSummary::TotalRunoffVolume, "m^3"},
    {"NetRainfall", &TElementSummary::NetRainfall, "mm"},
    {"PeakRainfallRate", &TElementSummary::PeakRainfallRate, "mm/h"},
    {"TimeToRunoff", &TElementSummary::TimeToRunoff, "min"},
    {"RunoffDuration", &TElementSummary::RunoffDuration, "min"},
    {"PeakFlowRate", &TElementSummary::PeakFlowRate, "mm/h"},
    {"TimeToPeakFlow", &TElementSummary::TimeToPeakFlow, "min"},
    {"PeakSedimentDischarge", &TElementSummary::PeakSedimentDischarge, "kg/min"},
    {"TimeToPeakSediment", &TElementSummary::TimeToPeakSediment, "min"},
    {"SedimentYield", &TElementSummary::SedimentYield, "kg"},
    {"CapRemovedSediment", &TElementSummary::CapRemovedSediment, "kg"},
    {"UpperInflowVolume", &TElementSummary::UpperInflowVolume, "m^3"},
    {"LateralInflowVolume", &TElementSummary::LateralInflowVolume, "m^3"},
    {"TotalInflowVolume", &TElementSummary::TotalInflowVolume, "m^3"},
    {"ChannelInfiltrationVolume", &TElementSummary::ChannelInfiltrationVolume, "m^3"},
    {"OutflowVolume", &TElementSummary::OutflowVolume, "m^3"},
    {"TotalOutflowVolume", &TElementSummary::TotalOutflowVolume, "m^3"},
    {"StorageVolume", &TElementSummary::StorageVolume, "m^3"},
    {"BalanceErrorPercent", &TElementSummary::BalanceErrorPercent, "%"},
};

Json InputsJson(const TRunDescription& description) {
  // Starting from an explicit array makes a run without inputs come out as []; a
  // default-constructed Json would be null.
  Json inputs = Json::array();
  for (const TRunInputFile& input : description.Inputs) {
    // A digest already held in the record is written as it stands. Only when the record has none
    // is the file read and hashed here, and the digest then describes its content at the time the
    // summary is built.
    inputs.push_back({{"role", input.Role},
                      {"path", input.Path.string()},
                      {"sha256", input.Sha256.empty() ? Sha256OfFile(input.Path) : input.Sha256},
                      {"modified", input.Modified}});
  }
  return inputs;
}

Json OutcomeJson(const TRunResult& result) {
  // The closing line is the last line of the log. The empty() test has to come before back(),
  // which is undefined on an empty vector; a run without log lines gets an empty text.
  return {{"normal", result.Normal},
          {"stopped", result.Stopped},
          {"start_error", result.StartError},
          {"closing_line", result.LogLines.empty() ? "" : result.LogLines.back()},
          {"error_lines", result.ErrorLines}};
}

Json CatchmentJson(const TCatchment& catchment, const TRunResult& result) {
  // The settings come from the catchment argument, while the area and the computed count come from
  // the result, so a script can compare element_count with the number of elements that have
  // results.
  const TCatchmentRec& h = catchment.TCatchmentRec;
  // The catchment's times stay in its own time unit, unlike the element figures, which are in
  // minutes; the unit is therefore looked up and written beside each value.
  const std::string unit = TimeUnitName(h.TimeUnits);
  const double area = result.TotalArea;
  return {{"element_count", h.ElementCount},
          {"computed_element_count", result.Elements.size()},
          {"time_unit", unit},
          {"time_step", Figure(h.TimeStep, unit.c_str())},
          {"simulation_time", Figure(h.SimulationTime, unit.c_str())},
          {"element_area", Figure(area, "m^2")}};
}

// The catchment balance of a normal run in mm over the element area, and the rainfall before
// interception weighted by element area as the run weights the rainfall after it.
Json WaterBalanceJson(const TRunResult& result) {
  const TWaterBalance& wb = result.WaterBalance;
  // Depth times area is summed first and divided once at the end. For 200 m^2 with 30 mm and 300
  // m^2 with 20 mm the sum is 6000 + 6000 = 12000 mm m^2, which over 500 m^2 gives 24 mm, not the
  // plain mean of 25 mm.
  double grossVolume = 0.0;  // [mm m^2]
  double area = 0.0;         // [m^2]
  for (std::size_t i = 0; i < result.Elements.size(); ++i) {
    // Areas and rainfall are paired by index, so result.Elements and the catchment's elements must
    // be in the same order.
    const TElement& e = result.Catchment.Arr_elements[static_cast<int>(i)];
    grossVolume += e.Length * e.Width * result.Elements[i].RainfallBeforeInterception;
    area += e.Length * e.Width;
  }
  // Without elements, or with elements of no area, the mean is set to 0 instead of dividing by
  // zero.
  const double gross = area > 0.0 ? grossVolume / area : 0.0;
  // Interception is not stored but derived as the difference of the two rainfall depths: 24 mm
  // before and 22 mm after it give 2 mm.
  return {{"RainfallBeforeInterception", Figure(gross, "mm")},
          {"Interception", Figure(gross - wb.TotalRainfallDepth, "mm")},
          {"TotalRainfallDepth", Figure(wb.TotalRainfallDepth, "mm")},
          {"BasinRunoff", Figure(wb.BasinRunoff, "mm")},
          {"PlaneInfiltrationTotal", Figure(wb.PlaneInfiltrationTotal, "mm")},
          {"ChannelInfiltrationTotal", Figure(wb.ChannelInfiltrationTotal, "mm")},
          {"PlaneStorage", Figure(wb.PlaneStorage, "mm")},
          {"ChannelStorage", Figure(wb.ChannelStorage, "mm")},
          {"PondStorage", Figure(wb.PondStorage, "mm")},
          {"BalanceTotal", Figure(wb.BalanceTotal, "mm")},
          {"BalanceError", Figure(wb.BalanceError, "%")},
          {"OutletVolume", Figure(wb.OutletVolume, "m^3")}};
}

Json ElementsJson(const TRunResult& result) {
  Json elements = Json::array();
  for (std::size_t i = 0; i < result.Elements.size(); ++i) {
    const TElementResult& element = result.Elements[i];
    // Json keeps insertion order, so these geometry figures come first, then the two rainfall
    // figures, then the rows of SummaryFields.
    Json figures = {{"Length", Figure(element.Length, "m")},
                    {"Width", Figure(element.Width, "m")},
                    {"ContributingArea", Figure(element.ContributingArea, "m^2")}};
    const double gross = element.RainfallBeforeInterception;
    figures["RainfallBeforeInterception"] = Figure(gross, "mm");
    // NetRainfall is also written by the loop below, so within one element Interception and
    // NetRainfall add up to RainfallBeforeInterception, apart from rounding.
    figures["Interception"] = Figure(gross - element.Summary.NetRainfall, "mm");
    for (const TSummaryField& field : SummaryFields) {
      // Member access binds tighter than .*, so this reads the member of element.Summary that
      // field.Field points to.
      figures[field.Name] = Figure(element.Summary.*field.Field, field.Unit);
    }
    // The figures are moved into the entry, so nothing may use them after this statement.
    elements.push_back({{"element", element.ElementNo},
                        {"kind", ElementKindName(element.Kind, TLetterCase::Lower, "unknown")},
                        {"rills_in_run", element.Summary.RillsInRun},
                        {"figures", std::move(figures)}});
  }
  return elements;
}

// The elements whose water balance misses by more than 1 % of their inflow.
Json BalanceAlarmsJson(const TRunResult& result) {
  Json alarms = Json::array();
  // Unlike the water balance, the alarms are not tied to a normal end of the run; without any the
  // list is [].
  for (const TBalanceAlarm& alarm : BalanceAlarms(result)) {
    alarms.push_back({{"element", alarm.ElementNo}, {"error", Figure(alarm.ErrorPercent, "%")}});
  }
  return alarms;
}

}  // namespace

// Stands outside the unnamed namespace, so other source files can link to it. It returns an object
// to which the caller can still add keys, as SummaryJson does.
Json ModelOptionsJson(const TModelOptions& options) {
  return {{"sediment_exchange", SedimentExchangeName(options.SedimentExchange)},
          {"keep_filled_rills", options.KeepFilledRills},
          {"input_check", options.InputCheck}};
}

std::string SummaryJson(const TRunResult& result, const TCatchment& catchment,
                        const TRunDescription& description) {
  Json options = ModelOptionsJson(description.Model);
  // Added after the model options, so it becomes the last key of "options".
  options["output_directory"] = description.OutputDirectory;
  const Json summary = {
      {"format", "orvante-summary"},
      {"format_version", 2},
      {"program", {{"name", "orvante"}, {"version", ProgramVersion}, {"commit", ProgramCommit}}},
      {"inputs", InputsJson(description)},
      {"options", std::move(options)},
      {"outcome", OutcomeJson(result)},
      {"catchment", CatchmentJson(catchment, result)},
      // A run that did not end normally closed no balance: null rather than zeros.
      {"water_balance", result.Normal ? WaterBalanceJson(result) : Json(nullptr)},
      {"balance_alarms", BalanceAlarmsJson(result)},
      {"elements", ElementsJson(result)},
  };
  // dump(2) indents by two spaces and writes a NaN or infinite number as null, so a figure's value
  // can be null. A string that is not valid UTF-8 makes it throw instead.
  return summary.dump(2) + "\n";
}

}  // namespace orvante
