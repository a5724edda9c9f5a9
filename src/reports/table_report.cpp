// The table report: one row per element, 53 columns, as a SYLK spreadsheet through TFreeExcelS
// and as UTF-8 CSV whose headers name the units the values are in. Numbers are written as the
// shortest text that reads back to the same double; the CSV ends its lines with CR LF.
#include "reports/table_report.h"

#include "base/errors.h"
#include "base/number_format.h"
#include "reports/free_excel_sylk.h"
#include "reports/report_files.h"
#include "sim/model_run.h"

namespace orvante {

namespace {

// Takes a double, so integer members such as counts and codes are converted on the way in. Text
// stays empty because readers look at it only when IsText is set.
TTableCell Number(double value) {
  return {.IsText = false, .Number = value, .Text = {}};
}

}  // namespace

// The texts are tied to the values by position alone: index 12 is D50 here, in TableCsvHeaders and
// in TableRow, so a column has to be inserted or moved in all three. Too many texts fail to
// compile, but too few would leave empty headers at the end. The array is static, so the returned
// reference stays valid.
const std::array<std::string_view, TableColumnCount>& TableHeaders() {
  static constexpr std::array<std::string_view, TableColumnCount> headers = {
      "Element No",
      "Type",
      "Width (m)",
      "Length (m)",
      "Right-Hand side slope",
      "Left Hand side slope",
      "Bottom width (m)",
      "Saturated hydraulic conductivity (mm/h)",
      "Capillary drive (mm)",
      "Porosity (%)",
      "Initial moisture content (% v/v)",
      "Saturation moisture content (%v/v)",
      "D50 (mm)",
      "Specific gravity (Mg/m^3)",
      "Erodibility (g/j)",
      "Cohesion(kPa)",
      "Depth to non erodible layer (m)",
      "Soil particles detachment exponent",
      "Rock fragment cover (%)",
      "Rock fragment (% v/v)",
      "Position of rocks",
      "Number of depressions",
      "Rill Width (m)",
      "Rill Depth (m)",
      "Rill side slope",
      "Rill Manning n",
      "Interrill Manning n",
      "Surface roughness(cm/mm)",
      "Recession factor RECS (m)",
      "Average slope",
      "Interrill slope",
      "Rill geometry",
      "Canopy cover (%)",
      "Plant height (m)",
      "Plant basal Area (%)",
      "Plant stem angle (deg)",
      "Leaves shape",
      "Maximum interception storage (mm)",
      "Gross rill erosion (Kg)",
      "Gross rill erosion (t/ha)",
      "Gross interrill erosion (Kg)",
      "Gross interrill erosion (t/ha)",
      "Net erosion (deposition) (Kg)",
      "Net erosion (deposition) (t/ha)",
      "Net rainfall (mm)",
      "Peak rainfall rate (mm/h)",
      "Time to runoff (min)",
      "Duration of runoff (min)",
      "Time to peak flow rate (min)",
      "Peak flow rate (mm/h)",
      "Total Runoff Volume (mm)",
      "Time to peak ssediment discharge (min)",
      "Peak sediment discharge (Kg/min)",
  };
  return headers;
}

// Follows the column order of TableHeaders. The texts pass through CsvField when written; none
// holds a comma, a quote or an outer blank, so they appear without quotes. The micro sign in the
// D50 header is the one character outside ASCII.
const std::array<std::string_view, TableColumnCount>& TableCsvHeaders() {
  static constexpr std::array<std::string_view, TableColumnCount> headers = {
      "Element No",
      "Type",
      "Width (m)",
      "Length (m)",
      "Right-hand side slope",
      "Left-hand side slope",
      "Bottom width (m)",
      "Saturated hydraulic conductivity (mm/h)",
      "Capillary drive (mm)",
      "Porosity (fraction)",
      "Initial moisture content (v/v)",
      "Saturation moisture content (v/v)",
      "D50 (µm)",
      "Specific gravity (Mg/m^3)",
      "Erodibility (g/J)",
      "Cohesion (kPa)",
      "Depth to non erodible layer (m)",
      "Soil particles detachment exponent (1/mm)",
      "Rock fragment cover (fraction)",
      "Rock fragment (v/v)",
      "Position of rocks",
      "Number of depressions",
      "Rill Width (m)",
      "Rill Depth (m)",
      "Rill side slope",
      "Rill Manning n (s/m^(1/3))",
      "Interrill Manning n (s/m^(1/3))",
      "Surface roughness (cm/m)",
      "Recession factor RECS (m)",
      "Average slope (m/m)",
      "Interrill slope (m/m)",
      "Rill geometry",
      "Canopy cover (fraction)",
      "Plant height (m)",
      "Plant basal Area (fraction)",
      "Plant stem angle (deg)",
      "Leaves shape",
      "Maximum interception storage (mm)",
      "Gross rill erosion (kg)",
      "Gross rill erosion (t/ha)",
      "Gross interrill erosion (kg)",
      "Gross interrill erosion (t/ha)",
      "Net erosion (deposition) (kg)",
      "Net erosion (deposition) (t/ha)",
      "Net rainfall (mm)",
      "Peak rainfall rate (mm/h)",
      "Time to runoff (min)",
      "Duration of runoff (min)",
      "Time to peak flow rate (min)",
      "Peak flow rate (mm/h)",
      "Total Runoff Volume (m^3)",
      "Time to peak sediment discharge (min)",
      "Peak sediment discharge (kg/min)",
  };
  return headers;
}

// Both report writers take their rows from here, so the spreadsheet and the CSV show the same
// values. Input parameters come from the element e, results from its summary s. The per-area
// erosion is worked out here by multiplying the mass by AreaFactor: at 0.1 t/ha/kg, 25 kg become
// 2.5 t/ha.
std::array<TTableCell, TableColumnCount> TableRow(const TElement& e, const TElementSummary& s) {
  // The type cell holds only a view of its word and does not own the characters. The order of the
  // entries must match both header lists.
  return {
      Number(e.ElementNo),
      TTableCell{.IsText = true, .Number = 0.0, .Text = ElementKindName(e.ElementKind)},
      Number(e.Width),
      Number(e.Length),
      Number(e.SideSlope1),
      Number(e.SideSlope2),
      Number(e.BottomWidth),
      Number(e.SatConductivity),
      Number(e.CapillaryDrive),
      Number(e.Porosity),
      Number(e.InitialMoisture),
      Number(e.MaxMoisture),
      Number(e.D50),
      Number(e.SpecificGravity),
      Number(e.Erodibility),
      Number(e.Cohesion),
      Number(e.NonErodibleDepth),
      Number(e.DetachmentExponent),
      Number(e.RockCover),
      Number(e.RockContent),
      Number(e.RockEmbeddedCode),
      Number(e.RillCount),
      Number(e.InputRillWidth),
      Number(e.RillDepth),
      Number(e.RillSideSlope),
      Number(e.ManningRill),
      Number(e.ManningInterrill),
      Number(e.Roughness),
      Number(e.RecessionFactor),
      Number(e.RillSlope),
      Number(e.InterrillSlope),
      Number(e.RillShapeFlag),
      Number(e.VegetationCover),
      Number(e.PlantHeight),
      Number(e.PlantBasalArea),
      Number(e.PlantStemAngle),
      Number(e.LeafShape),
      Number(e.MaxInterceptionStorage),
      Number(s.GrossRillErosion),
      Number(s.AreaFactor * s.GrossRillErosion),
      Number(s.GrossInterrillErosion),
      Number(s.AreaFactor * s.GrossInterrillErosion),
      Number(s.NetErosion),
      Number(s.AreaFactor * s.NetErosion),
      Number(s.NetRainfall),
      Number(s.PeakRainfallRate),
      Number(s.TimeToRunoff),
      Number(s.RunoffDuration),
      Number(s.TimeToPeakFlow),
      Number(s.PeakFlowRate),
      Number(s.TotalRunoffVolume),
      Number(s.TimeToPeakSediment),
      Number(s.PeakSedimentDischarge),
  };
}

std::string CsvField(std::string_view text) {
  // The empty() test guards front() and back(), which are undefined on an empty text. Of the outer
  // blanks only the space character counts; a tab does not cause quoting.
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) return std::string(text);
  std::string field = "\"";
  for (const char c : text) {
    // A quote inside the field is written twice so that it does not end the field: 5" pipe becomes
    // "5"" pipe".
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

// Writes cell by cell through the sheet, whereas the CSV writer builds its whole text first. The
// number of rows follows the catchment's ElementCount.
void WriteTableReport(const std::filesystem::path& path, const TRunResult& result) {
  const TCatchment& catchment = result.Catchment;
  TFreeExcelS sheet(path);
  const auto& headers = TableHeaders();
  // Sheet columns count from 1 and the array from 0, hence col - 1.
  for (int col = 1; col <= TableColumnCount; ++col) sheet.WriteText(1, col, headers[col - 1]);
  for (int i = 0; i < catchment.TCatchmentRec.ElementCount; ++i) {
    // Row 1 holds the headers and i starts at 0, so element 0 goes to row 2 and element 9 to row
    // 11.
    const int row = i + 2;
    const auto cells = TableRow(catchment.Arr_elements[i], ElementAt(result, i).Summary);
    for (int col = 1; col <= TableColumnCount; ++col) {
      const TTableCell& cell = cells[col - 1];
      if (!cell.IsText) {
        // Numbers and texts take different calls, so a value reaches the spreadsheet as a number
        // and not as its text.
        sheet.WriteNumber(row, col, cell.Number);
      } else if (!cell.Text.empty()) {
        // An empty type word is skipped and leaves no cell; the later columns keep their place
        // because each cell is written with its own column number.
        sheet.WriteText(row, col, cell.Text);
      }
    }
  }
  // Has to follow the last cell, since nothing can be added to the sheet once it is closed.
  sheet.Close();
}

// Collects the complete file in memory and touches the disk only in the last statement, so a value
// that cannot be formatted stops the report before any write.
void WriteTableReportCsv(const std::filesystem::path& path, const TRunResult& result) {
  const TCatchment& catchment = result.Catchment;
  std::string text;
  // One line of 53 comma-separated fields; field(c) gives the field of column c + 1.
  auto appendRow = [&text](auto&& field) {
    for (int c = 0; c < TableColumnCount; ++c) {
      // The comma goes before each field but the first, so a line of 53 fields has 52 commas and
      // none at its end.
      if (c > 0) text += ',';
      text += field(c);
    }
    text += "\r\n";
  };
  // Stays outside the try block because it writes only fixed texts and formats no number.
  appendRow([](int c) { return CsvField(TableCsvHeaders()[c]); });
  try {
    for (int i = 0; i < catchment.TCatchmentRec.ElementCount; ++i) {
      // The row lives for one pass of the loop. The lambda below may hold it by reference because
      // appendRow calls it at once and does not keep it.
      const auto cells = TableRow(catchment.Arr_elements[i], ElementAt(result, i).Summary);
      appendRow([&cells](int c) {
        // An empty type word still yields a field, seen as two commas in a row, so the columns
        // after it do not shift. Numbers skip CsvField and go in as FormatRoundTrip returns them.
        return cells[c].IsText ? CsvField(cells[c].Text) : FormatRoundTrip(cells[c].Number);
      });
    }
  } catch (const EMathError& notFinite) {
    // A value that is not a number never reaches the file.
    ThrowReportError(path, notFinite.what());
  }
  // Reached only when each row has been formatted.
  WriteFileReplacing(path, text);
}

}  // namespace orvante
