// Ranks, rank correlation and partial rank correlation.
#include "studies/sensitivity.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvante {

namespace {

// A pivot smaller than this (correlation matrices have a unit diagonal) marks a singular one.
constexpr double SingularPivot = 1e-10;

// Inverts the square matrix a in place by Gauss-Jordan elimination with partial pivoting.
// False when it is singular.
bool Invert(std::vector<std::vector<double>>& a) {
  const std::size_t n = a.size();
  std::vector<std::vector<double>> inverse(n, std::vector<double>(n, 0.0));
  // Starts as the identity; every row operation on a is repeated on it, so it holds the inverse
  // once a has been reduced to the identity.
  for (std::size_t i = 0; i < n; ++i) inverse[i][i] = 1.0;
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col + 1; row < n; ++row) {
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
    }
    // Returning here leaves a partly reduced, so the caller must not use it after false.
    if (std::fabs(a[pivot][col]) < SingularPivot) return false;
    std::swap(a[pivot], a[col]);
    std::swap(inverse[pivot], inverse[col]);
    // Copied first because the loop overwrites a[col][col] with 1 while later entries still need
    // the old pivot.
    const double scale = a[col][col];
    for (std::size_t k = 0; k < n; ++k) {
      a[col][k] /= scale;
      inverse[col][k] /= scale;
    }
    // Clears the column above the pivot as well as below it, so no back substitution is needed.
    for (std::size_t row = 0; row < n; ++row) {
      if (row == col) continue;
      const double factor = a[row][col];
      if (factor == 0.0) continue;
      for (std::size_t k = 0; k < n; ++k) {
        a[row][k] -= factor * a[col][k];
        inverse[row][k] -= factor * inverse[col][k];
      }
    }
  }
  a = std::move(inverse);
  return true;
}

}  // namespace

std::vector<double> Ranks(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts indices rather than values, so each rank can be written back to its value's original
  // position. The values must not contain NaN, which would break the ordering that the sort
  // requires.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<double> ranks(values.size());
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first;
    while (last + 1 < order.size() && values[order[last + 1]] == values[order[first]]) ++last;
    // Positions count from 0 and ranks from 1, hence the + 1. For 10, 20, 20, 30 the tie spans
    // positions 1 to 2 and both get 2.5, making the ranks 1, 2.5, 2.5, 4.
    const double shared = 0.5 * static_cast<double>(first + last) + 1.0;  // mean of ranks
    for (std::size_t k = first; k <= last; ++k) ranks[order[k]] = shared;
    first = last + 1;
  }
  return ranks;
}

std::optional<double> Correlation(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = x.size();
  if (n < 2 || y.size() != n) return std::nullopt;
  const double meanX = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(n);
  const double meanY = std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(n);
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sxy += (x[i] - meanX) * (y[i] - meanY);
    sxx += (x[i] - meanX) * (x[i] - meanX);
    syy += (y[i] - meanY) * (y[i] - meanY);
  }
  // A constant series has no spread to divide by, so its correlation is undefined rather than 0.
  if (sxx <= 0.0 || syy <= 0.0) return std::nullopt;
  // The sums need no division by n because it cancels in the ratio. The clamp removes rounding
  // that could push a perfect correlation just past 1.
  return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
}

std::optional<double> RankCorrelation(const std::vector<double>& x, const std::vector<double>& y) {
  return Correlation(Ranks(x), Ranks(y));
}

std::vector<std::optional<double>> PartialRankCorrelations(
    const std::vector<std::vector<double>>& columns, const std::vector<double>& output) {
  const std::size_t p = columns.size();
  std::vector<std::optional<double>> result(p);
  // Centred ranks of n runs span at most n - 1 dimensions, so p + 1 independent columns need n >=
  // p + 2; 3 parameters need 5 runs. With fewer, the matrix would be singular.
  if (output.size() < p + 2) return result;
  std::vector<std::vector<double>> ranks;
  for (const auto& column : columns) ranks.push_back(Ranks(column));
  ranks.push_back(Ranks(output));
  // Correlation matrix of all ranks; the output is the last row and column.
  std::vector<std::vector<double>> c(p + 1, std::vector<double>(p + 1, 1.0));
  for (std::size_t i = 0; i <= p; ++i) {
    for (std::size_t j = i + 1; j <= p; ++j) {
      const std::optional<double> r = Correlation(ranks[i], ranks[j]);
      // One undefined pair leaves the matrix incomplete, so every parameter is returned without a
      // value.
      if (!r) return result;
      c[i][j] = c[j][i] = *r;
    }
  }
  if (!Invert(c)) return result;
  for (std::size_t i = 0; i < p; ++i) {
    const double denominator = c[i][i] * c[p][p];
    // The inverse carries the opposite sign to the partial correlation. With one parameter and r =
    // 0.5 its entries are 4/3 and -2/3, giving (2/3) / (4/3) = 0.5, the plain rank correlation.
    if (denominator > 0.0) result[i] = std::clamp(-c[i][p] / std::sqrt(denominator), -1.0, 1.0);
  }
  return result;
}

}  // namespace orvante
