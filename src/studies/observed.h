// Measured runoff and sediment at one element (a plot or catchment outlet), read from a CSV
// file whose column titles name quantity and unit: `time_min`, `discharge_l_s`,
// `runoff_mm_h`, `concentration_g_l`, `sediment_kg_min`, `total_runoff_m3`, `soil_loss_kg` ...
// Values are converted on reading to the units the comparison works in:
//   time [min], discharge [m^3/s], runoff rate [mm/h], mass concentration [kg/m^3],
//   volume concentration [m^3/m^3], sediment discharge [kg/s], totals [m^3] and [kg].
// Times may be irregular; an empty cell or NA marks a missing value. The totals (runoff volume,
// soil loss) may stand alone in a file without any series: many experiments report only those.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvante {

// The measured series a comparison knows, each in its working unit.
enum class TQuantity {
  Discharge,            // [m^3/s]
  RunoffRate,           // [mm/h] discharge per contributing area
  MassConcentration,    // [kg/m^3] (numerically g/l)
  VolumeConcentration,  // [m^3/m^3]
  SedimentDischarge,    // [kg/s]
};

// True for the water quantities (discharge, runoff rate), false for the sediment ones.
bool IsWaterQuantity(TQuantity quantity);
// The quantity's name and working unit for tables, JSON and plots ("discharge", "m^3/s").
const char* QuantityName(TQuantity quantity);
const char* QuantityUnit(TQuantity quantity);

// One measured column, converted to its working unit; a missing value is empty.
struct TObservedColumn {
  TQuantity Quantity = TQuantity::Discharge;
  std::string Title;                          // the column title as the file gives it
  std::vector<std::optional<double>> Values;  // one per time of the series
};

struct TObservedSeries {
  std::string Source;                       // file name, for messages and reports
  std::vector<double> Time;                 // [min] strictly increasing
  std::vector<TObservedColumn> Columns;     // at most one water and one of each sediment quantity
  std::optional<double> TotalRunoffVolume;  // [m^3] measured total, when given
  std::optional<double> SoilLoss;           // [kg] measured total, when given

  // The column of the quantity, or null.
  const TObservedColumn* Find(TQuantity quantity) const;
  // The discharge or runoff-rate column, or null.
  const TObservedColumn* Water() const;
  // The sediment column an objective fits: sediment discharge when measured, else the
  // concentration (mass or volume), else null.
  const TObservedColumn* Sediment() const;
};

// Parses the CSV text of an observed file; source names it in messages. The header is the
// first line that is neither empty nor a comment ("#..."); cells are separated by commas (or by
// semicolons or tabs when the header holds no comma). Raises EConvertError with
// "source:line: " and the column, the value or the unit for every fault: an unknown column or
// unit, a repeated quantity, a value that is not a number or is negative, times that do not
// increase, a total given twice, a file without any measurement.
TObservedSeries ParseObservedCsv(std::string_view text, const std::string& source);

// Reads and parses the observed file at path; raises EInOutError when it cannot be read.
TObservedSeries ReadObservedCsv(const std::string& path);

}  // namespace orvante
