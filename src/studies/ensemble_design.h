// The design of an ensemble: which parameters of the catchment file vary, over which
// elements, with which distribution, and how the unit samples are drawn. A design is read
// from JSON text:
//
//   { "sampling": "latin-hypercube",            (or "monte-carlo"; default latin-hypercube)
//     "parameters": [
//       { "column": "SatConductivity",           a column title of the catchment file
//         "elements": [1, 2],                    optional: element numbers; default all planes
//         "multiplier": true,                    optional: values multiply each element's own
//         "distribution": "log-uniform", "min": 0.5, "max": 2,
//         "lower": 0.6, "upper": 1.8,            optional: bounds (the distribution truncated)
//         "label": "Ks12" } ] }                  optional: the name in the outputs
//
// Distributions and their keys: "uniform" and "log-uniform" (min, max), "normal" (mean, sd),
// "log-normal" (median, sd_log: the standard deviation of the natural logarithm),
// "triangular" (min, mode, max). Values are in the units of the catchment file.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/catchment.h"
#include "data/element_columns.h"
#include "studies/sampling.h"

namespace orvante {

enum class TDistributionKind { Uniform, LogUniform, Normal, LogNormal, Triangular };

// A distribution of one parameter, optionally truncated to [Lower, Upper].
struct TDistribution {
  TDistributionKind Kind = TDistributionKind::Uniform;
  double Min = 0.0, Max = 0.0, Mode = 0.0;  // uniform, log-uniform, triangular
  double Mean = 0.0, Sd = 0.0;              // normal
  double Median = 0.0, SdLog = 0.0;         // log-normal
  double Lower = -std::numeric_limits<double>::infinity();
  double Upper = std::numeric_limits<double>::infinity();

  // The value whose probability of not being exceeded, within the bounds, is u (0 < u < 1):
  // the inverse of the truncated distribution function, so that a Latin hypercube stratum
  // of u stays a stratum of the value.
  double Quantile(double u) const;
  // The distribution function without the bounds.
  double Cdf(double x) const;
};

struct TDesignParameter {
  std::string Label;  // column title, or title_element_element..., or given
  const TElementColumn* Column = nullptr;
  std::vector<std::int32_t> Elements;  // empty: every plane
  bool Multiplier = false;             // the value multiplies each element's own value
  TDistribution Distribution;
};

struct TEnsembleDesign {
  TSamplingMethod Sampling = TSamplingMethod::LatinHypercube;
  std::vector<TDesignParameter> Parameters;
  std::string Canonical;  // the design as compact JSON, to recognise it when resuming
};

// Reads a design from JSON text. Raises EOrvanteError naming source, the parameter (its
// position and column) and the key or value that is wrong: unknown keys, missing keys,
// values that do not fit the distribution (min >= max, sd <= 0, bounds without probability).
TEnsembleDesign ParseEnsembleDesign(std::string_view text, const std::string& source);

// Raises EOrvanteError when an element number listed by the design names no element of
// the catchment.
void CheckDesignElements(const TEnsembleDesign& design, const TCatchment& catchment);

// The sampled values: result[run][parameter], drawn from seed with the design's sampling.
std::vector<std::vector<double>> SampleDesign(const TEnsembleDesign& design, std::size_t runs,
                                              std::uint64_t seed);

// Applies one run's values (design order) to the catchment.
void ApplyDesignValues(TCatchment& catchment, const TEnsembleDesign& design,
                       const std::vector<double>& values);

}  // namespace orvante
