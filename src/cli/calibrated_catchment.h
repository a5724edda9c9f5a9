// The calibrated catchment file of `orvante calibrate` and `orvante apply`: the input's text
// with only the calibrated values replaced, checked by reading it back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "data/catchment.h"
#include "studies/calibration.h"

namespace orvante::cli {

// The catchment file's text as the reader reads it: the file itself, or the cleaned
// converted text of a spreadsheet. Raises EInOutError when it cannot be read.
std::string CatchmentText(const std::filesystem::path& path);

// The name the calibrated file of the input gets: its own, NAME.txt for a spreadsheet.
std::filesystem::path CalibratedCatchmentName(const std::filesystem::path& input);

// Writes text (the input's text) with the values of the parameters' columns replaced by those
// of calibrated into path whole, then reads it back; raises EOrvanteError when the file does
// not hold the calibrated values (EOutputError when it cannot be written).
void WriteCalibratedCatchment(const std::filesystem::path& path, const std::string& text,
                              const TCatchment& calibrated,
                              const std::vector<TCalibrationParameter>& parameters);

}  // namespace orvante::cli
