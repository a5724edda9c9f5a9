// What an ensemble reports: the uncertainty bands of the outlet hydrograph, the rank
// sensitivities of the outlet figures, and the texts of its output files (runs.csv,
// bands.csv, sensitivity.csv, ensemble.json and the gnuplot script of bands.png). Each text
// depends only on the members' results in index order, never on how they were computed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "studies/ensemble.h"
#include "studies/ensemble_design.h"

namespace orvante {

// The probability levels of the bands: 5, 25, 50, 75 and 95 %.
inline constexpr std::array<double, 5> BandLevels = {0.05, 0.25, 0.50, 0.75, 0.95};

// The quantile at level (0..1) of sorted values (at least one): linear interpolation between
// order statistics, x[(n-1) level] (Hyndman and Fan 1996, definition 7).
double SortedQuantile(const std::vector<double>& sorted, double level);

// The bands at one output time over the members that ended normally.
struct TBandRow {
  double Time = 0.0;                          // [min]
  std::array<double, 5> Discharge{};          // [m^3/s] at BandLevels
  std::array<double, 5> SedimentDischarge{};  // [kg/min] at BandLevels
};

// Bands at every output time of the normal members (runs in index order). A member with
// fewer output times than the others limits the rows to the times all of them have.
std::vector<TBandRow> ComputeBands(const std::vector<TEnsembleRun>& runs);

// The outlet figures that the sensitivities explain, in their output order.
enum class TEnsembleOutput { RunoffVolume, PeakDischarge, SedimentYield };
inline constexpr std::array<TEnsembleOutput, 3> EnsembleOutputs = {
    TEnsembleOutput::RunoffVolume, TEnsembleOutput::PeakDischarge, TEnsembleOutput::SedimentYield};
// "runoff_volume_m3", "peak_discharge_m3s", "sediment_yield_kg".
const char* OutputName(TEnsembleOutput output);
double OutputValue(const TEnsembleRun& run, TEnsembleOutput output);

// The sensitivity of one output to one parameter over the normal members.
struct TSensitivity {
  TEnsembleOutput Output = TEnsembleOutput::RunoffVolume;
  std::size_t Parameter = 0;       // position in the design
  std::optional<double> Spearman;  // rank correlation; none when undefined
  std::optional<double> Partial;   // partial rank correlation; none when undefined
};

// For each output in order, every parameter ordered by decreasing absolute partial rank
// correlation (then absolute rank correlation, then design order; undefined ones last).
std::vector<TSensitivity> ComputeSensitivity(const TEnsembleDesign& design,
                                             const std::vector<TEnsembleRun>& runs);

// The settings an ensemble was started with, as its summary reports them.
struct TEnsembleSettings {
  std::uint64_t Seed = 0;
  std::size_t Runs = 0;                     // members asked for
  std::string Catchment, Rainfall, Design;  // file names as given
  TModelOptions Model;                      // the options of every member
};

// runs.csv: one line per completed member in index order.
std::string RunsCsv(const TEnsembleDesign& design, const std::vector<TEnsembleRun>& runs);
// bands.csv: one line per output time.
std::string BandsCsv(const std::vector<TBandRow>& bands);
// sensitivity.csv: one line per output and parameter, ordered as ComputeSensitivity.
std::string SensitivityCsv(const TEnsembleDesign& design,
                           const std::vector<TSensitivity>& sensitivity);
// ensemble.json: settings (the model options as summary.json writes them), counts, statistics of
// the outlet figures and the sensitivities.
std::string SummaryJson(const TEnsembleDesign& design, const TEnsembleSettings& settings,
                        const std::vector<TEnsembleRun>& runs,
                        const std::vector<TSensitivity>& sensitivity, bool complete);
// The gnuplot script that draws bandsFile (bands.csv) into imageFile (PNG, 1024 x 768): outlet
// discharge and sediment discharge, the 5-95 % and 25-75 % bands shaded, the median a line.
std::string BandsGnuplotScript(const std::string& bandsFile, const std::string& imageFile,
                               std::size_t normalRuns);

}  // namespace orvante
