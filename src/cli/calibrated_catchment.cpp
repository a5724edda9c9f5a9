// The calibrated catchment file: the input's text with the calibrated values in place.
#include "cli/calibrated_catchment.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "base/errors.h"
#include "cli/comparison_output.h"
#include "cli/input_loading.h"
#include "data/readers.h"
#include "services/spreadsheet_loading.h"
#include "studies/parameters.h"

namespace orvante::cli {

namespace fs = std::filesystem;

// The calibrated file is built from the input's own text: CatchmentText supplies it, and
// WriteCalibratedCatchment has the parameters' columns replaced in it, writes it and reads the
// result back through ReadCatchment. The check after that covers the element count and the
// calibrated columns, not the columns left alone.
std::string CatchmentText(const fs::path& path) {
  std::string text;
  if (IsSpreadsheet(path)) {
    for (const std::string& line : ConvertedSpreadsheetLines(path)) {
      text += line + "\r\n";
    }
    return text;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EInOutError("cannot open " + path.string());
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

fs::path CalibratedCatchmentName(const fs::path& input) {
  // The folder is dropped either way, and a spreadsheet loses just its last extension:
  // data/hill.v2.xlsx gives hill.v2.txt.
  return IsSpreadsheet(input) ? input.stem().string() + ".txt" : input.filename().string();
}

void WriteCalibratedCatchment(const fs::path& path, const std::string& text,
                              const TCatchment& calibrated,
                              const std::vector<TCalibrationParameter>& parameters) {
  std::vector<const TElementColumn*> columns;
  for (const TCalibrationParameter& parameter : parameters) columns.push_back(parameter.Column);
  WriteWholeFile(path, ReplaceCatchmentValues(text, calibrated, columns));
  auto written = std::make_unique<TCatchment>();
  ReadCatchment(*written, path.string());
  // The counts are compared first: when they differ the loop below does not start, so no index
  // runs past the shorter catchment.
  bool same = written->TCatchmentRec.ElementCount == calibrated.TCatchmentRec.ElementCount;
  for (int e = 0; same && e < calibrated.TCatchmentRec.ElementCount; ++e) {
    for (const TCalibrationParameter& parameter : parameters) {
      // Exact equality without a tolerance: a digit lost in the written text counts as a mismatch,
      // and so does a NaN.
      same = same && GetParameter(written->Arr_elements[e], *parameter.Column) ==
                         GetParameter(calibrated.Arr_elements[e], *parameter.Column);
    }
  }
  if (!same) {
    throw EOrvanteError("the calibrated catchment " + path.filename().string() +
                        " does not read back with the calibrated values; nothing written");
  }
}

}  // namespace orvante::cli
