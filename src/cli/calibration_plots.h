// The images of `orvante calibrate`: the title lines of the calibration plot (the calibrated
// values, the objective and the fit's main metrics) and the dotty plot, the objective of every
// normal run against each parameter's value, one panel per parameter.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "studies/calibration.h"

namespace orvante::cli {

// Title lines of calibration.png: "Calibrated: OBSERVED", the calibrated values, the objective
// with the errors of the totals, and one line per fitted series with its NSE, KGE and PBIAS.
std::vector<std::string> CalibrationTitleLines(const std::string& observedName,
                                               const TCalibrationSettings& settings,
                                               const TCalibrationResult& result);

// Draws the dotty plot into png with gnuplot (a log axis for a parameter searched on a log
// scale; the calibrated values ringed; the behavioural threshold dashed). Returns an empty text, or
// why no image was drawn.
std::string PlotDotty(const std::filesystem::path& png, const std::string& observedName,
                      const TCalibrationSettings& settings, const TCalibrationResult& result,
                      const std::string& gnuplotProgram);

}  // namespace orvante::cli
