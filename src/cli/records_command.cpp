// orvante inspect CATCHMENT_TXT [RAINFALL_TXT] [--json]: reads the converted catchment (and
// rainfall) text files and shows the records as loaded: a short summary with warnings for
// values outside their sensible ranges, or with --json one JSON object holding every field
// (reals written so that they read back to the same double). The input check's refusals and
// warnings follow the summary (with --json: on standard error). Exit status 2 with the
// reader's error on standard error when a file cannot be read, or when the input check
// refuses the inputs.
#include <iomanip>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "base/errors.h"
#include "base/number_format.h"
#include "cli/commands.h"
#include "cli/input_loading.h"
#include "data/element_columns.h"
#include "data/input_check.h"
#include "data/readers.h"

namespace orvante::cli {

namespace {

using Json = nlohmann::ordered_json;

// The parser fills these fields before Inspect reads them; an empty RainfallPath means that no
// rainfall file was named.
struct TInspectOptions {
  std::string CatchmentPath;
  std::string RainfallPath;
  bool AsJson = false;
};

// Json is the ordered variant, so the keys come out in the order in which they are inserted here,
// the elements last.
Json CatchmentJson(const TCatchment& catchment) {
  const TCatchmentRec& header = catchment.TCatchmentRec;
  Json json{{"CatchmentName", header.CatchmentName},
            {"ElementCount", header.ElementCount},
            {"OverlandFlowLength", header.OverlandFlowLength},
            {"SimulationTime", header.SimulationTime},
            {"TimeStep", header.TimeStep},
            {"AirTemperature", header.AirTemperature},
            {"TimeUnits", header.TimeUnits},
            {"SedimentLevel", header.SedimentLevel},
            {"ErosionOption", header.ErosionOption},
            {"InfiltrationModel", header.InfiltrationModel},
            {"StoredElementCount", catchment.StoredElementCount}};
  Json elements = Json::array();
  // The bound is the number of elements stored, not the header's ElementCount; the object carries
  // both, so a difference between them shows.
  for (int i = 0; i < catchment.StoredElementCount; ++i) {
    const TElement& element = catchment.Arr_elements[i];
    Json item{{"ElementNo", element.ElementNo},
              {"ElementLabel", element.ElementLabel},
              {"ElementKind", static_cast<int>(element.ElementKind)}};
    // The column table holds pointers to members, and Type tells which of the two may be followed.
    // A column added to the table as Real or Integer therefore appears in the JSON without a
    // change here, while one of another type is passed over.
    for (const TElementColumn& column : ElementColumns()) {
      if (column.Type == TColumnType::Real) item[column.Field] = element.*column.Real;
      if (column.Type == TColumnType::Integer) item[column.Field] = element.*column.Integer;
    }
    // These entries have no Type: the pointer that is not null names the field, and it must be
    // tested first because following a null member pointer is undefined.
    for (const TElementExtraField& field : ElementExtraFields()) {
      if (field.Real) item[field.Field] = element.*field.Real;
      if (field.Integer) item[field.Field] = element.*field.Integer;
    }
    elements.push_back(std::move(item));
  }
  json["elements"] = std::move(elements);
  return json;
}

// Only index 1 of the first dimension is written, whatever GaugeCount is.
Json EventJson(const TEvent& event) {
  Json times = Json::array();
  Json rain = Json::array();
  // The series is counted from 1 to SeriesCount inclusive, so the value at k = 1 becomes item 0 of
  // the JSON array.
  for (int k = 1; k <= event.SeriesCount; ++k) {
    times.push_back(event.TimeColumn[1][k]);
    rain.push_back(event.RainColumn[1][k]);
  }
  return Json{{"PairCount", event.PairCount},   {"SeriesCount", event.SeriesCount},
              {"GaugeCount", event.GaugeCount}, {"EventName", event.EventName},
              {"TimeColumn", std::move(times)}, {"RainColumn", std::move(rain)}};
}

// Any code other than 1 to 3 gives "?" rather than an error, so the summary can still be printed
// for a catchment with an unusable unit.
const char* TimeUnitName(int timeUnits) {
  switch (timeUnits) {
    case 1:
      return "sec";
    case 2:
      return "min";
    case 3:
      return "hrs";
    default:
      return "?";
  }
}

// Times are printed as stored, with the unit's name beside them and no conversion; the raw code is
// shown too, which tells apart the values that all print as "?".
void PrintSummary(std::ostream& out, const std::string& path, const TCatchment& catchment) {
  const TCatchmentRec& header = catchment.TCatchmentRec;
  const std::string unit = TimeUnitName(header.TimeUnits);
  out << "Catchment " << path << "\n"
      << "  elements              " << header.ElementCount << "\n"
      << "  simulation time       " << FormatGeneral(header.SimulationTime) << " " << unit << "\n"
      << "  time step             " << FormatGeneral(header.TimeStep) << " " << unit << "\n"
      << "  time units            " << header.TimeUnits << " (" << unit << ")\n"
      << "  air temperature       " << FormatGeneral(header.AirTemperature) << " deg C\n"
      << "  overland flow length  " << FormatGeneral(header.OverlandFlowLength) << " m\n"
      << "  sediment level        " << header.SedimentLevel << "\n"
      << "  erosion option        " << header.ErosionOption << "\n"
      << "  infiltration model    " << header.InfiltrationModel << "\n\n";
  out << "  kind      number  length (m)  width (m)  slope (m/m)  nodes\n";
  for (int i = 0; i < catchment.StoredElementCount; ++i) {
    const TElement& e = catchment.Arr_elements[i];
    // The widths 8, 12, 11, 13 and 7 match the heading's columns, so a changed heading needs
    // changed widths. setw holds for one insertion only, but left and right persist, hence the
    // switch back to right before the numbers.
    out << "  " << std::left << std::setw(8)
        << ElementKindName(e.ElementKind, TLetterCase::Lower, "thalweg") << std::right
        << std::setw(8) << e.ElementNo << std::setw(12) << FormatFixed(e.Length, 8, 2)
        << std::setw(11) << FormatFixed(e.Width, 8, 2) << std::setw(13)
        << FormatFixed(e.RillSlope, 6, 4) << std::setw(7) << e.NodeCount << "\n";
  }
}

// The unit is passed in from the catchment's header. The first and last rows are at indexes 1 and
// SeriesCount.
void PrintRainfallSummary(std::ostream& out, const std::string& path, const TEvent& event,
                          int timeUnits) {
  const int n = event.SeriesCount;
  out << "\nRainfall " << path << "\n"
      << "  rows                  " << n << "\n"
      << "  from                  " << FormatGeneral(event.TimeColumn[1][1]) << " to "
      << FormatGeneral(event.TimeColumn[1][n]) << " " << TimeUnitName(timeUnits) << "\n"
      << "  cumulative rainfall   " << FormatGeneral(event.RainColumn[1][1]) << " to "
      << FormatGeneral(event.RainColumn[1][n]) << " mm\n";
}

// Refused inputs are still shown in full; the refusal only changes the status. Both output forms
// return the same status, as it is settled before anything is printed.
int Inspect(const TInspectOptions& options) {
  LoadedInputs inputs;
  if (!LoadInputs("inspect", options.CatchmentPath, options.RainfallPath, inputs)) return 2;
  const auto& catchment = inputs.Catchment;
  const auto& event = inputs.Event;
  // The event pointer is null when no rainfall was loaded. The findings are kept here because the
  // summary prints them on standard output, in its own layout.
  const TInputCheck check = CheckInputs(*catchment, event.get(), inputs.Sources);
  const int status = check.Refusals.empty() ? 0 : 2;
  if (options.AsJson) {
    Json json{{"catchment", CatchmentJson(*catchment)}};
    // Without a rainfall file the "event" key is absent, not null.
    if (event) json["event"] = EventJson(*event);
    std::cout << json.dump(2) << "\n";
    // Runs the check a second time for its printing on standard error, which leaves standard
    // output holding nothing but the JSON object. Its result is not needed, since status already
    // has it.
    CheckLoadedInputs("inspect", inputs);
    return status;
  }
  PrintSummary(std::cout, options.CatchmentPath, *catchment);
  if (event) {
    PrintRainfallSummary(std::cout, options.RainfallPath, *event,
                         catchment->TCatchmentRec.TimeUnits);
  }
  if (!check.Refusals.empty()) {
    std::cout << "\nRefused by orvante run (certain to fail or to give wrong results):\n";
    for (const auto& refusal : check.Refusals) std::cout << "  " << refusal << "\n";
  }
  // One of the two lines is printed in either case, so a summary without warnings says so
  // explicitly. Refusals do not affect the choice.
  std::cout << "\n"
            << (check.Warnings.empty() ? "No values outside their sensible ranges." : "Warnings:")
            << "\n";
  for (const auto& warning : check.Warnings) std::cout << "  " << warning << "\n";
  return status;
}

}  // namespace

void AddInspectCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand("inspect", "Read the input files and show their records");
  // Parsing happens after this function has returned, and the options are bound to these fields by
  // reference. The callback's copy of the pointer keeps them alive until then; a plain local would
  // be gone.
  auto options = std::make_shared<TInspectOptions>();
  command->add_option("CATCHMENT_TXT", options->CatchmentPath, "converted catchment text file")
      ->required();
  // Not required: left out, the path stays empty and LoadInputs skips the rainfall.
  command->add_option("RAINFALL_TXT", options->RainfallPath, "converted rainfall text file");
  command->add_flag("--json", options->AsJson, "print the records as one JSON object");
  // status is the caller's variable, held by reference, so it must outlive the parse.
  command->callback([options, &status] { status = Inspect(*options); });
}

}  // namespace orvante::cli
