// Ensemble designs: the five distributions against hand-computed quantiles, truncation by
// bounds, and the messages for each kind of mistake in a design file.
#include "studies/ensemble_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/errors.h"
#include "data/readers.h"

namespace orvante {
namespace {

// Checks that a JSON design text turns into the distributions, labels and element lists it
// describes, and that sampled values reach a catchment. This helper wraps the fields of one
// parameter in a minimal design, so a case states only its distribution, and the quantile tests
// call the parsed distribution directly. The refusal test matches parts of the thrown message. The
// last test follows the whole path: parse, check the elements against a loaded catchment, sample,
// then apply the values of one run.
TDesignParameter OneParameter(const std::string& fields) {
  const TEnsembleDesign design = ParseEnsembleDesign(
      R"({"parameters": [{"column": "SatConductivity", )" + fields + "}]}", "design.json");
  return design.Parameters.at(0);
}

TEST(EnsembleDesign, QuantilesOfEachDistribution) {
  struct TCase {
    const char* Fields;
    double U, Expected;  // hand-computed
  };
  // Uniform is linear in x, 2 + 0.25 * 4 = 3, and log-uniform is linear in log x, sqrt(1 * 100) =
  // 10. With bounds, u is spread over the probability that remains: uniform 0 to 10 cut at 5 keeps
  // half, so u = 0.5 becomes 0.25 and x = 2.5.
  const TCase cases[] = {
      {R"("distribution": "uniform", "min": 2, "max": 6)", 0.25, 3.0},
      {R"("distribution": "log-uniform", "min": 1, "max": 100)", 0.5, 10.0},
      {R"("distribution": "normal", "mean": 10, "sd": 2)", 0.975, 10 + 2 * 1.959963984540054},
      {R"("distribution": "log-normal", "median": 5, "sd_log": 0.5)", 0.5, 5.0},
      {R"("distribution": "log-normal", "median": 5, "sd_log": 0.5)", 0.975,
       5 * std::exp(0.5 * 1.959963984540054)},
      // Triangular 0, 1, 4: F(mode) = 1/4; below it x = sqrt(4 u), above x = 4 - sqrt(12 (1-u)).
      {R"("distribution": "triangular", "min": 0, "mode": 1, "max": 4)", 0.0625, 0.5},
      {R"("distribution": "triangular", "min": 0, "mode": 1, "max": 4)", 0.25, 1.0},
      {R"("distribution": "triangular", "min": 0, "mode": 1, "max": 4)", 0.6667,
       4 - std::sqrt(12 * 0.3333)},
      // Bounds truncate: half a standard normal above 0 has its median at Phi^-1(0.75).
      {R"("distribution": "normal", "mean": 0, "sd": 1, "lower": 0)", 0.5, 0.6744897501960817},
      {R"("distribution": "uniform", "min": 0, "max": 10, "upper": 5)", 0.5, 2.5},
      {R"("distribution": "log-uniform", "min": 1, "max": 100, "lower": 10)", 0.5, std::sqrt(1000)},
  };
  for (const TCase& c : cases) {
    const TDistribution d = OneParameter(c.Fields).Distribution;
    const double x = d.Quantile(c.U);
    // The tolerance is relative, with a tiny absolute part so that it would not shrink to zero for
    // an expected value of 0.
    EXPECT_NEAR(x, c.Expected, 1e-12 * std::fabs(c.Expected) + 1e-15) << c.Fields << " u " << c.U;
    // Without bounds the distribution function gives u back.
    if (std::isinf(d.Lower) && std::isinf(d.Upper)) {
      // An absent bound is infinite. The three truncated cases have one finite bound and skip this
      // check, because their u counts only the probability left inside the bounds.
      EXPECT_NEAR(d.Cdf(x), c.U, 1e-12) << c.Fields;
    }
  }
}

TEST(EnsembleDesign, BoundedValuesStayInsideTheBounds) {
  const TDistribution d =
      OneParameter(R"("distribution": "normal", "mean": 1, "sd": 3, "lower": 0.5, "upper": 1.2)")
          .Distribution;
  // The values of u next to 0 and 1 land almost on a bound, where rounding could push a quantile
  // just outside it. The bounds themselves are allowed.
  for (double u : {1e-12, 0.01, 0.5, 0.99, 1 - 1e-12}) {
    EXPECT_GE(d.Quantile(u), 0.5) << u;
    EXPECT_LE(d.Quantile(u), 1.2) << u;
  }
}

// Without a label the column name serves, followed by the element numbers when there are any, as
// in Erodibility_2_3; a label in the design replaces both. The same column may appear twice here
// because the labels differ.
TEST(EnsembleDesign, ReadsLabelsElementsMultipliersAndSampling) {
  const TEnsembleDesign design = ParseEnsembleDesign(R"({
      "sampling": "monte-carlo",
      "parameters": [
        {"column": "SatConductivity", "distribution": "uniform", "min": 1, "max": 2},
        {"column": "Erodibility", "elements": [2, 3], "multiplier": true,
         "distribution": "uniform", "min": 0.5, "max": 2},
        {"column": "Erodibility", "elements": [1], "label": "Er_top",
         "distribution": "uniform", "min": 0.5, "max": 2}]})",
                                                     "d.json");
  EXPECT_EQ(design.Sampling, TSamplingMethod::MonteCarlo);
  ASSERT_EQ(design.Parameters.size(), 3u);
  EXPECT_EQ(design.Parameters[0].Label, "SatConductivity");
  EXPECT_FALSE(design.Parameters[0].Multiplier);
  EXPECT_TRUE(design.Parameters[0].Elements.empty());
  EXPECT_EQ(design.Parameters[1].Label, "Erodibility_2_3");
  EXPECT_TRUE(design.Parameters[1].Multiplier);
  EXPECT_EQ(design.Parameters[1].Elements, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(design.Parameters[2].Label, "Er_top");
  EXPECT_STREQ(design.Parameters[1].Column->Field, "Erodibility");
}

TEST(EnsembleDesign, MistakesAreRefusedWithTheirPlace) {
  struct TCase {
    const char* Text;
    const char* Message;  // a part of the message
  };
  // Two texts hold two mistakes and so also fix which one is reported: an unknown key comes before
  // the empty parameter list, and a bad sampling name before a parameter without a column.
  // Parameters are numbered from 1 in the messages. The element 99999999999 does not fit the
  // 32-bit element numbers and must be refused, not wrapped.
  const TCase cases[] = {
      {R"({"parameters": [)", "not a valid JSON design"},
      {R"({"parameters": [], "runs": 3})", "unknown key \"runs\""},
      {R"({"parameters": []})", "at least one parameter"},
      {R"({"sampling": "sobol", "parameters": [{}]})", "sampling must be"},
      {R"({"parameters": [{"distribution": "uniform"}]})", "parameter 1: \"column\""},
      {R"({"parameters": [{"column": "Ks", "distribution": "uniform", "min": 0, "max": 1}]})",
       "Unknown parameter \"Ks\""},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "beta"}]})",
       "(Cohesion): unknown distribution \"beta\""},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "normal", "mean": 1}]})",
       "\"sd\" is missing"},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "uniform", "min": 0, "max": 1,
           "mean": 3}]})",
       "unknown key \"mean\" for a uniform distribution"},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "uniform", "min": 2, "max": 1}]})",
       "min 2 must be below max 1"},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "log-uniform", "min": 0,
           "max": 1}]})",
       "needs min > 0"},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "normal", "mean": 1,
           "sd": 0}]})",
       "sd must be positive"},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "uniform", "min": "1",
           "max": 2}]})",
       "\"min\" must be a finite number"},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "triangular", "min": 0,
           "mode": 3, "max": 2}]})",
       "min <= mode <= max"},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "uniform", "min": 0, "max": 1,
           "lower": 2}]})",
       "leave the distribution no probability"},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "uniform", "min": 0, "max": 1,
           "elements": [1.5]}]})",
       "element number 1.5"},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "uniform", "min": 0, "max": 1,
           "elements": [99999999999]}]})",
       "element number 99999999999"},
      {R"({"parameters": [{"column": "Cohesion", "distribution": "uniform", "min": 0, "max": 1,
           "label": "a,b"}]})",
       "without commas"},
      {R"({"parameters": [
           {"column": "Cohesion", "distribution": "uniform", "min": 0, "max": 1},
           {"column": "Cohesion", "distribution": "uniform", "min": 0, "max": 1}]})",
       "parameter 2 (Cohesion): the label is already used"},
  };
  for (const TCase& c : cases) {
    try {
      ParseEnsembleDesign(c.Text, "my-design.json");
      // Reached only when the parser throws nothing; without it an accepted mistake would pass the
      // test silently.
      ADD_FAILURE() << "accepted: " << c.Text;
    } catch (const EOrvanteError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("my-design.json"), std::string::npos) << message;
      EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    }
  }
}

TEST(EnsembleDesign, ElementsMustExistAndValuesReachThem) {
  auto catchment = std::make_unique<TCatchment>();
  ReadCatchment(*catchment, ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt");
  const TEnsembleDesign missing = ParseEnsembleDesign(
      R"({"parameters": [{"column": "Cohesion", "elements": [99], "distribution": "uniform",
          "min": 0, "max": 1}]})",
      "d.json");
  // Parsing accepts element 99 because it knows no catchment; only this separate check can compare
  // the numbers with the elements that exist.
  EXPECT_THROW(CheckDesignElements(missing, *catchment), EOrvanteError);

  const TEnsembleDesign design = ParseEnsembleDesign(
      R"({"parameters": [{"column": "Cohesion", "elements": [2], "multiplier": true,
          "distribution": "uniform", "min": 2, "max": 3}]})",
      "d.json");
  CheckDesignElements(design, *catchment);
  const auto values = SampleDesign(design, 10, 4);
  ASSERT_EQ(values.size(), 10u);
  std::set<int> strata;
  // The factors lie between 2 and 3, so ten runs give strata 0.1 wide: 2.37 falls into stratum 3.
  // Ten different strata from ten runs mean that each stratum was drawn exactly once.
  for (const auto& run : values) strata.insert(static_cast<int>((run[0] - 2.0) * 10));
  EXPECT_EQ(strata.size(), 10u) << "a Latin hypercube of the values";
  const int two = FindElementIndex(*catchment, 2);
  // Read before the values are applied, since ApplyDesignValues changes the catchment in place and
  // a multiplier scales the element's own value.
  const double before = catchment->Arr_elements[two].Cohesion;
  ApplyDesignValues(*catchment, design, values[0]);
  EXPECT_DOUBLE_EQ(catchment->Arr_elements[two].Cohesion, before * values[0][0]);
}

}  // namespace
}  // namespace orvante
