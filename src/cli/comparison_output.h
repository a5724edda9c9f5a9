// Outputs of `orvante compare` and `orvante calibrate`: the fit as a table on a stream and
// as JSON, the PNG of observed against simulated drawn by gnuplot. Both commands write their
// files into an output transaction's scratch folder (services/output_transaction.h) and commit
// them as one set.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "studies/metrics.h"
#include "studies/observed.h"

namespace orvante::cli {

// Prints every series' statistics and the totals, "n/a" for an undefined value.
void PrintComparison(std::ostream& out, const TComparison& comparison);

// The comparison as JSON: one object per series and the totals; an undefined value is null.
nlohmann::json ComparisonJson(const TComparison& comparison);

// Writes text to path whole (WriteFileReplacing); raises EOutputError naming the file and the
// cause (a full disk, say), which the commands report with the output folder's exit status.
void WriteWholeFile(const std::filesystem::path& path, const std::string& text);

// Draws the observed series (points) and the simulated ones (lines) into png with gnuplot:
// the water series above and, when measured, the sediment series below, under the title's
// lines. The script is kept beside the image (same name, .gnuplot). Returns an empty text, or
// why no image was drawn.
std::string PlotComparison(const std::filesystem::path& png,
                           const std::vector<std::string>& titleLines,
                           const TObservedSeries& observed, const TSimulatedSeries& simulated,
                           const std::string& gnuplotProgram);

// Draws png with gnuplot from the script body after "set terminal TERMINAL" and the output
// (a hidden scratch image renamed to png once drawn, so that png is never half-written). The
// script is kept beside the image (same name, .gnuplot); raises EOutputError when it cannot be
// written. Returns an empty text, or why no image was drawn.
std::string DrawWithGnuplot(const std::filesystem::path& png, const std::string& terminal,
                            const std::string& body, const std::string& gnuplotProgram);

// The lines as one gnuplot string expression, joined by line feeds (each line as GnuplotLabel
// writes it).
std::string GnuplotTitle(const std::vector<std::string>& lines);

}  // namespace orvante::cli
