// Rank-based sensitivity measures of an ensemble: how strongly each sampled parameter drives
// an output, free of the scale of either and robust to monotonic non-linearity.
// Spearman's rank correlation is the Pearson correlation of the ranks. The partial rank
// correlation coefficient (PRCC; Iman and Conover 1979, Marino et al. 2008, J. Theor. Biol.
// 254, 178-196) is the correlation of parameter and output ranks once the linear effect of
// the other parameters' ranks is removed; it comes from the inverse C of the correlation
// matrix of all ranks: PRCC_i = -C[i][y] / sqrt(C[i][i] C[y][y]).
#pragma once

#include <optional>
#include <vector>

namespace orvante {

// Ranks 1..n of the values, ties sharing the mean of their ranks.
std::vector<double> Ranks(const std::vector<double>& values);

// Pearson correlation of x and y; none when either does not vary (or fewer than 2 values).
std::optional<double> Correlation(const std::vector<double>& x, const std::vector<double>& y);

// Spearman's rank correlation of x and y.
std::optional<double> RankCorrelation(const std::vector<double>& x, const std::vector<double>& y);

// The partial rank correlation of each parameter (columns[p][run]) with the output
// (output[run]); none for all when there are too few runs (at least parameters + 2) or the
// ranks are linearly dependent (a parameter that does not vary, say).
std::vector<std::optional<double>> PartialRankCorrelations(
    const std::vector<std::vector<double>>& columns, const std::vector<double>& output);

}  // namespace orvante
