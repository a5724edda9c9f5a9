// Reading of an ensemble design, the parameter distributions and their inverses.
#include "studies/ensemble_design.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "base/errors.h"
#include "base/number_format.h"
#include "studies/parameters.h"

namespace orvante {

namespace {

using nlohmann::json;

struct TDistributionName {
  const char* Name;
  TDistributionKind Kind;
  std::vector<std::string> Keys;  // the keys that define it
};

// The list is built once, on the first call. ReadDistribution relies on getting the same vector
// from each call, since it compares iterators from separate calls.
const std::vector<TDistributionName>& DistributionNames() {
  static const std::vector<TDistributionName> names = {
      {"uniform", TDistributionKind::Uniform, {"min", "max"}},
      {"log-uniform", TDistributionKind::LogUniform, {"min", "max"}},
      {"normal", TDistributionKind::Normal, {"mean", "sd"}},
      {"log-normal", TDistributionKind::LogNormal, {"median", "sd_log"}},
      {"triangular", TDistributionKind::Triangular, {"min", "mode", "max"}},
  };
  return names;
}

// Keys every parameter may have besides those of its distribution.
const std::set<std::string> CommonKeys = {"column", "elements", "multiplier", "distribution",
                                          "label",  "lower",    "upper"};

// The untruncated quantile of the distribution at v, 0 < v < 1.
double RawQuantile(const TDistribution& d, double v) {
  switch (d.Kind) {
    case TDistributionKind::Uniform:
      return d.Min + v * (d.Max - d.Min);
    case TDistributionKind::LogUniform:
      // Interpolates between the logarithms of the limits: min 0.5 and max 2 at v = 0.5 give
      // exp(0) = 1, the geometric mean, not 1.25.
      return std::exp(std::log(d.Min) + v * (std::log(d.Max) - std::log(d.Min)));
    case TDistributionKind::Normal:
      return d.Mean + d.Sd * NormalQuantile(v);
    case TDistributionKind::LogNormal:
      return d.Median * std::exp(d.SdLog * NormalQuantile(v));
    case TDistributionKind::Triangular: {
      const double width = d.Max - d.Min;
      // The share of probability below the mode, which decides the side of the triangle to invert.
      // With min 0, mode 2 and max 8 it is 0.25: v = 0.0625 gives sqrt(0.0625 * 8 * 2) = 1 on the
      // rising side, and v = 0.52 gives 8 - sqrt(0.48 * 8 * 6) = 3.2 on the falling side.
      const double modeFraction = (d.Mode - d.Min) / width;
      return v < modeFraction ? d.Min + std::sqrt(v * width * (d.Mode - d.Min))
                              : d.Max - std::sqrt((1.0 - v) * width * (d.Max - d.Mode));
    }
  }
  return 0.0;
}

// Message prefix naming the design file and the parameter.
std::string Where(const std::string& source, std::size_t index, const std::string& column) {
  // Counts parameters from 1: index 0 with column SatConductivity gives "parameter 1
  // (SatConductivity): " after the source. An empty column leaves out the parentheses, for errors
  // found before the column is known.
  return source + ": parameter " + std::to_string(index + 1) +
         (column.empty() ? "" : " (" + column + ")") + ": ";
}

double FiniteNumber(const json& object, const std::string& key, const std::string& where) {
  // The key must be present, since at() would otherwise throw the JSON library's own exception
  // instead of EOrvanteError. ReadDistribution checks for each key before asking for it.
  const json& value = object.at(key);
  if (!value.is_number() || !std::isfinite(value.get<double>())) {
    throw EOrvanteError(where + "\"" + key + "\" must be a finite number, not " + value.dump());
  }
  return value.get<double>();
}

// The message is built before the call even when the condition holds, so the expression passed as
// what must be valid in both cases.
void Require(bool condition, const std::string& where, const std::string& what) {
  if (!condition) throw EOrvanteError(where + what);
}

// The distribution of one parameter object, checked.
TDistribution ReadDistribution(const json& object, const std::string& where) {
  // contains comes first because operator[] on a const JSON object requires the key to exist.
  Require(object.contains("distribution") && object["distribution"].is_string(), where,
          "\"distribution\" is missing (uniform, log-uniform, normal, log-normal, triangular)");
  const std::string name = object["distribution"].get<std::string>();
  const auto known = std::find_if(DistributionNames().begin(), DistributionNames().end(),
                                  [&](const TDistributionName& n) { return name == n.Name; });
  Require(known != DistributionNames().end(), where,
          "unknown distribution \"" + name +
              "\" (uniform, log-uniform, normal, log-normal, triangular)");
  // Refuses keys that would otherwise be ignored, such as a misspelt bound or "sd" on a uniform
  // distribution. It runs before the check for missing keys, so a misspelt "min" is reported under
  // the name the user wrote.
  for (const auto& [key, value] : object.items()) {
    const bool own = std::find(known->Keys.begin(), known->Keys.end(), key) != known->Keys.end();
    Require(own || CommonKeys.count(key) > 0, where,
            "unknown key \"" + key + "\" for a " + name + " distribution");
  }
  for (const std::string& key : known->Keys) {
    Require(object.contains(key), where,
            "\"" + key + "\" is missing for a " + name + " distribution");
  }
  TDistribution d;
  d.Kind = known->Kind;
  auto get = [&](const char* key) { return FiniteNumber(object, key, where); };
  switch (d.Kind) {
    case TDistributionKind::LogUniform:
    case TDistributionKind::Uniform:
      d.Min = get("min");
      d.Max = get("max");
      // Equal limits are refused too, because Cdf divides by the difference of the limits or of
      // their logarithms.
      Require(d.Min < d.Max, where,
              "min " + FormatGeneral(d.Min) + " must be below max " + FormatGeneral(d.Max));
      // The logarithm of min must exist; max is then positive as well, being larger.
      Require(d.Kind == TDistributionKind::Uniform || d.Min > 0.0, where,
              "a log-uniform distribution needs min > 0, not " + FormatGeneral(d.Min));
      break;
    case TDistributionKind::Normal:
      d.Mean = get("mean");
      d.Sd = get("sd");
      // Cdf divides by Sd, so zero cannot stand for a fixed value.
      Require(d.Sd > 0.0, where, "sd must be positive, not " + FormatGeneral(d.Sd));
      break;
    case TDistributionKind::LogNormal:
      d.Median = get("median");
      d.SdLog = get("sd_log");
      Require(d.Median > 0.0, where, "median must be positive, not " + FormatGeneral(d.Median));
      Require(d.SdLog > 0.0, where, "sd_log must be positive, not " + FormatGeneral(d.SdLog));
      break;
    case TDistributionKind::Triangular:
      d.Min = get("min");
      d.Mode = get("mode");
      d.Max = get("max");
      // The mode may coincide with either end, which Cdf and RawQuantile handle, but the width
      // must not be zero because both divide by it.
      Require(d.Min < d.Max && d.Min <= d.Mode && d.Mode <= d.Max, where,
              "a triangular distribution needs min <= mode <= max and min < max");
      break;
  }
  // Each bound is optional on its own; one not given stays infinite and does not truncate that
  // side.
  if (object.contains("lower")) d.Lower = get("lower");
  if (object.contains("upper")) d.Upper = get("upper");
  Require(d.Lower < d.Upper, where, "lower must be below upper");
  // Quantile spreads u between these two probabilities, so without a gap every sample would
  // collapse to one value. A uniform distribution from 0 to 1 with bounds 2 and 3 has probability
  // 1 at both and is refused, while bounds 0.5 and 3 leave 0.5 and pass.
  Require(d.Cdf(d.Upper) - d.Cdf(d.Lower) > 0.0, where,
          "the bounds lower and upper leave the distribution no probability");
  return d;
}

std::vector<std::int32_t> ReadElements(const json& object, const std::string& where) {
  std::vector<std::int32_t> elements;
  // An empty result means every plane. An explicit empty list is refused below, so that it cannot
  // be taken for that default.
  if (!object.contains("elements")) return elements;
  const json& list = object["elements"];
  Require(list.is_array() && !list.empty(), where,
          "\"elements\" must be a list of element numbers, not " + list.dump());
  for (const json& number : list) {
    // The test looks at the JSON type, not the value, so 2.0 is refused although it is whole.
    Require(number.is_number_integer() &&
                number.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                number.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max(),
            where, "element number " + number.dump() + " is not a whole number");
    elements.push_back(number.get<std::int32_t>());
  }
  return elements;
}

// The label of a parameter: the given one, or the column title with the element numbers.
std::string ReadLabel(const json& object, const std::string& column,
                      const std::vector<std::int32_t>& elements, const std::string& where) {
  // Column SatConductivity with elements 1 and 2 becomes SatConductivity_1_2, which keeps
  // parameters on the same column but different elements apart.
  std::string label = column;
  for (std::int32_t element : elements) label += "_" + std::to_string(element);
  if (object.contains("label")) {
    Require(object["label"].is_string(), where, "\"label\" must be a text");
    label = object["label"].get<std::string>();
  }
  // Applies to the default label as well, so a column title containing one of these characters
  // needs an explicit label.
  Require(!label.empty() && label.find_first_of(",\"\r\n\t") == std::string::npos, where,
          "label \"" + label + "\" must be a non-empty text without commas, quotes or tabs");
  return label;
}

TDesignParameter ReadParameter(const json& object, std::size_t index, const std::string& source) {
  Require(object.is_object(), Where(source, index, ""), "must be an object");
  Require(object.contains("column") && object["column"].is_string(), Where(source, index, ""),
          "\"column\" (a column title of the catchment file) is missing");
  const std::string column = object["column"].get<std::string>();
  const std::string where = Where(source, index, column);
  TDesignParameter parameter;
  try {
    // The design holds a pointer, not a copy, so the column returned here must outlive the design.
    parameter.Column = &FindParameterColumn(column);
  } catch (const EOrvanteError& error) {
    // Raised again to put the source and the parameter in front of the lookup's own message.
    throw EOrvanteError(where + error.what());
  }
  parameter.Elements = ReadElements(object, where);
  if (object.contains("multiplier")) {
    Require(object["multiplier"].is_boolean(), where, "\"multiplier\" must be true or false");
    parameter.Multiplier = object["multiplier"].get<bool>();
  }
  parameter.Distribution = ReadDistribution(object, where);
  // Read after the elements because the default label is built from them.
  parameter.Label = ReadLabel(object, column, parameter.Elements, where);
  return parameter;
}

}  // namespace

double TDistribution::Cdf(double x) const {
  switch (Kind) {
    case TDistributionKind::Uniform:
      // The clamp gives 0 and 1 outside the limits, including at infinite bounds.
      return std::clamp((x - Min) / (Max - Min), 0.0, 1.0);
    case TDistributionKind::LogUniform:
      // Returning early keeps zero, negative and infinite x away from the logarithm below.
      if (x <= Min) return 0.0;
      if (x >= Max) return 1.0;
      return (std::log(x) - std::log(Min)) / (std::log(Max) - std::log(Min));
    case TDistributionKind::Normal:
      return NormalCdf((x - Mean) / Sd);
    case TDistributionKind::LogNormal:
      if (x <= 0.0) return 0.0;
      if (std::isinf(x)) return 1.0;
      return NormalCdf(std::log(x / Median) / SdLog);
    case TDistributionKind::Triangular:
      if (x <= Min) return 0.0;
      if (x >= Max) return 1.0;
      // Each formula would divide by zero when the mode lies at its end of the range, but is not
      // reached then: with Mode == Min any x left here is above Mode, and with Mode == Max it is
      // below. For min 0, mode 2, max 8 and x = 1 the result is 1 / 16 = 0.0625, the inverse of
      // the RawQuantile case.
      if (x <= Mode) return (x - Min) * (x - Min) / ((Max - Min) * (Mode - Min));
      return 1.0 - (Max - x) * (Max - x) / ((Max - Min) * (Max - Mode));
  }
  return 0.0;
}

double TDistribution::Quantile(double u) const {
  // Without bounds u already is the probability, so it is passed on unchanged.
  if (std::isinf(Lower) && std::isinf(Upper)) return RawQuantile(*this, u);
  // Rescales u to the probability between the bounds. A uniform distribution from 0 to 10 with
  // bounds 2 and 6 has low 0.2 and high 0.6, so u = 0.5 becomes v = 0.4 and the value 4. The
  // mapping rises with u, which preserves the order of the samples.
  const double low = Cdf(Lower);
  const double high = Cdf(Upper);
  // Keep v strictly inside (0, 1) where rounding of the bounds' probabilities touches them.
  const double v =
      std::clamp(low + u * (high - low), std::nextafter(0.0, 1.0), std::nextafter(1.0, 0.0));
  // Rounding in Cdf and its inverse can put the value slightly outside the bounds; the clamp
  // restores them, and an infinite bound has no effect.
  return std::clamp(RawQuantile(*this, v), Lower, Upper);
}

TEnsembleDesign ParseEnsembleDesign(std::string_view text, const std::string& source) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& error) {
    throw EOrvanteError(source + ": not a valid JSON design: " + error.what());
  }
  Require(document.is_object(), source + ": ", "the design must be a JSON object");
  for (const auto& [key, value] : document.items()) {
    Require(key == "sampling" || key == "parameters", source + ": ",
            "unknown key \"" + key + "\" (sampling, parameters)");
  }
  TEnsembleDesign design;
  if (document.contains("sampling")) {
    const json& sampling = document["sampling"];
    // Comparing a JSON value of another type with a text is simply false, so "sampling": 3 reaches
    // the error below and is shown there as written.
    const bool lhs = sampling == "latin-hypercube";
    Require(lhs || sampling == "monte-carlo", source + ": ",
            "sampling must be \"latin-hypercube\" or \"monte-carlo\", not " + sampling.dump());
    design.Sampling = lhs ? TSamplingMethod::LatinHypercube : TSamplingMethod::MonteCarlo;
  }
  Require(document.contains("parameters") && document["parameters"].is_array() &&
              !document["parameters"].empty(),
          source + ": ", "\"parameters\" must list at least one parameter");
  std::set<std::string> labels;
  for (std::size_t i = 0; i < document["parameters"].size(); ++i) {
    design.Parameters.push_back(ReadParameter(document["parameters"][i], i, source));
    const std::string& label = design.Parameters.back().Label;
    // Two parameters on the same column without elements get the same default label; the later one
    // is reported. The message shows the label where other messages show the column.
    Require(labels.insert(label).second, Where(source, i, label),
            "the label is already used by another parameter; give a \"label\"");
  }
  // Written from the parsed document, whose object keys are sorted, so spacing and key order in
  // the file make no difference. Defaults are not filled in: a design naming "latin-hypercube"
  // differs from one that omits "sampling".
  design.Canonical = document.dump();
  return design;
}

void CheckDesignElements(const TEnsembleDesign& design, const TCatchment& catchment) {
  // A parameter with no listed elements applies to every plane and has nothing to check. The test
  // is separate from parsing because it needs a catchment.
  for (const TDesignParameter& parameter : design.Parameters) {
    for (std::int32_t number : parameter.Elements) {
      if (FindElementIndex(catchment, number) < 0) {
        throw EOrvanteError("Design parameter " + parameter.Label + ": element " +
                            std::to_string(number) + " is not in the catchment");
      }
    }
  }
}

std::vector<std::vector<double>> SampleDesign(const TEnsembleDesign& design, std::size_t runs,
                                              std::uint64_t seed) {
  std::vector<std::vector<double>> values =
      UnitSamples(runs, design.Parameters.size(), design.Sampling, seed);
  for (std::vector<double>& run : values) {
    for (std::size_t p = 0; p < run.size(); ++p) {
      // Replaces the unit sample in place. Position p means the same parameter here and in
      // ApplyDesignValues, so the parameter order must not change between the two.
      run[p] = design.Parameters[p].Distribution.Quantile(run[p]);
    }
  }
  return values;
}

void ApplyDesignValues(TCatchment& catchment, const TEnsembleDesign& design,
                       const std::vector<double>& values) {
  // Parameters are applied one after another, so each works on the catchment as the earlier ones
  // left it. values must hold at least one entry per parameter; the index is not checked.
  for (std::size_t p = 0; p < design.Parameters.size(); ++p) {
    const TDesignParameter& parameter = design.Parameters[p];
    ApplyParameter(catchment, *parameter.Column, values[p], parameter.Multiplier,
                   parameter.Elements);
  }
}

}  // namespace orvante
