// The HELP, GENERAL SETUP and Credits texts (see workflow_texts.h).
#include "app/workflow_texts.h"

#include "base/number_format.h"

namespace orvante {

namespace {

// Builds the texts behind three information buttons, each as one string whose lines are joined by
// this line break. The functions share no state and read only their arguments: the help and
// credits wording is fixed apart from the folder paths, while the set-up text is filled from the
// loaded catchment's header. Paths are composed without touching the disk, so they appear whether
// or not they exist. No returned text ends in a line break.
constexpr const char* Eol = "\r\n";

// An unknown code yields a text instead of an error, so the set-up can still be displayed: code 2
// gives "minutes", code 0 gives the warning in the place of the unit.
const char* TimeUnitName(int timeUnits) {
  switch (timeUnits) {
    case 1:
      return "seconds";
    case 2:
      return "minutes";
    case 3:
      return "hours";
    default:
      return "(not 1, 2 or 3: the run stops)";
  }
}

}  // namespace

std::string HelpText(const std::filesystem::path& startDir) {
  std::string text = "ORVANTE2010 simulates one rainfall event on a small catchment.";
  text += Eol;
  text +=
      "1. LOAD DATA FILES: pick the catchment and the rainfall spreadsheet (.xls, .xlsx, .ods "
      "or .csv), then OK.";
  text += Eol;
  text +=
      "2. RUN SIMULATION: every element is computed in file order; CANCEL RUN stops the run "
      "and keeps the earlier outputs.";
  text += Eol;
  text +=
      "3. The main window then shows the water balance and the sediment yield at the outlet "
      "(or the log's error lines).";
  text += Eol;
  text +=
      "4. WIEW RESULTS: each element's hydrograph, the results table and the catchment "
      "diagram; CREATE GRAPH draws it with gnuplot.";
  text += Eol;
  text += "5. GENERATE REPORT: the text and table reports.";
  text += Eol;
  text += "Outputs: " + (startDir / "output").string() + Eol;
  text += "Manual: " + (startDir / "README.md").string() + " (section \"The desktop program\"); " +
          "example spreadsheets and their columns: " + (startDir / "examples").string();
  return text;
}

// A null catchment is a normal input and must return before the header reference below is bound.
std::string GeneralSetupText(const TCatchment* catchment, const std::filesystem::path& startDir) {
  if (catchment == nullptr) {
    return std::string("GENERAL SIMULATION SETUP") + Eol +
           "No catchment is loaded: the set-up is the header (line 2) of the catchment "
           "spreadsheet; load one with LOAD DATA FILES." +
           Eol + "Outputs: " + (startDir / "output").string();
  }
  const TCatchmentRec& h = catchment->TCatchmentRec;
  // One unit serves both times, which are printed as stored and not converted: a simulated time of
  // 120 with code 2 reads as 120 minutes.
  const std::string unit = TimeUnitName(h.TimeUnits);
  std::string text = std::string("GENERAL SIMULATION SETUP (header of the catchment file)") + Eol;
  text += "Elements: " + FormatInteger(h.ElementCount) + Eol;
  text += "Simulated time: " + FormatGeneral(h.SimulationTime) + " " + unit + Eol;
  text += "Time step: " + FormatGeneral(h.TimeStep) + " " + unit + Eol;
  text += "Air temperature: " + FormatGeneral(h.AirTemperature) + " deg C" + Eol;
  // Sediment and transport capacity switch at 1 or above, so 0 and negative values select the
  // second wording. The std::string wrapper is needed because two character pointers cannot be
  // added.
  text += "Sediment: " + std::string(h.SedimentLevel >= 1 ? "computed" : "not computed") + Eol;
  text += "Transport capacity: " +
          std::string(h.ErosionOption >= 1 ? "effective stream power on sheet flow"
                                           : "unit stream power") +
          Eol;
  // Unlike the two switches above, this tests for exactly 1; a value of 0 or 2 shows Parlange and
  // Smith.
  text += "Infiltration: " +
          std::string(h.InfiltrationModel == 1 ? "Morel-Seytoux (1981) with time compression"
                                               : "Parlange and Smith (1978)") +
          Eol;
  text += "Outputs: " + (startDir / "output").string() + Eol;
  text += "To change the set-up, edit the catchment spreadsheet and load it again.";
  return text;
}

std::string CreditsText() {
  std::string text = "ORVANTE2010: erosion model of one rainfall event on a small catchment";
  text += Eol;
  text += "Model references:";
  text += Eol;
  // Adjacent literals without a comma form one entry, as in the Li, Simons and Stevens reference;
  // dropping a comma between entries would silently merge them.
  for (const char* reference : {
           "Parlange and Smith (1978): infiltrability law",
           "Morel-Seytoux (1981): infiltrability law; Assouline et al. (2007): time compression",
           "Li, Simons and Stevens (1975), Water Resources Research 11(2): implicit "
           "kinematic-wave scheme",
           "Cheng (1997): settling velocity",
           "van Dijk et al. (2002): kinetic energy of rainfall",
       }) {
    text += std::string("  ") + reference + Eol;
  }
  text += "Libraries and programs:";
  text += Eol;
  for (const char* library : {
           "Qt 6 Widgets (LGPL-3.0) and Qt Charts (GPL-3.0): the windows and charts",
           "FreeXL (MPL-1.1, GPL-2.0+ or LGPL-2.1+), libzip (BSD-3-Clause) and pugixml (MIT): "
           "the spreadsheet converter orvante-xls2csv",
           "gnuplot (gnuplot licence): graphs",
           "Info-ZIP zip (Info-ZIP licence): archives of the outputs",
           "GoogleTest (BSD-3-Clause): tests",
       }) {
    text += std::string("  ") + library + Eol;
  }
  // Each loop pass ends with a line break, so the last 2 characters, "\r\n", are cut off; the
  // count must match the length of Eol.
  return text.substr(0, text.size() - 2);
}

}  // namespace orvante
