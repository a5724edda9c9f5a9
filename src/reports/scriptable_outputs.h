// The machine-readable outputs of a run, for scripts, written beside the log, the hydrograph
// files and the reports:
//   summary.json     program version and commit, input files with their SHA-256, options,
//                    outcome and error lines, the catchment water balance with the rainfall
//                    before and after interception, and every computed element's summary; each
//                    figure as {"value": number, "unit": text} (schema: docs/summary.schema.json)
//   hydrographs.csv  one tidy table of every computed element's hydrograph rows: element, time
//                    in minutes and in the catchment's time unit at full precision, and every
//                    series with its unit in the header
// Both are written to a scratch name and renamed when complete.
#pragma once

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/catchment.h"
#include "sim/model_run.h"

namespace orvante {

inline constexpr const char* SummaryJsonFileName = "summary.json";
inline constexpr const char* HydrographTableFileName = "hydrographs.csv";
// Every file name WriteScriptableOutputs writes into a run's output directory.
inline constexpr std::array<const char*, 2> ScriptableOutputFileNames = {SummaryJsonFileName,
                                                                         HydrographTableFileName};

// An input file of the run, as the summary names it.
struct TRunInputFile {
  std::string Role;            // "catchment" or "rainfall"
  std::filesystem::path Path;  // as given by the user
  bool Modified = false;       // its values were changed after reading (Python parameter edits)
  std::string Sha256 = {};     // of the content read; empty: taken from the file at Path
};

// What the summary records about how the run was asked for.
struct TRunDescription {
  std::vector<TRunInputFile> Inputs;
  TModelOptions Model;          // the options the run was given
  std::string OutputDirectory;  // as given by the user; empty: no files written
};

// The model options as every JSON record of a run writes them: {"sediment_exchange": name,
// "keep_filled_rills": boolean, "input_check": boolean}.
nlohmann::ordered_json ModelOptionsJson(const TModelOptions& options);

// The text of summary.json for a run of catchment (as loaded, before the run). Raises
// EInOutError when an input file cannot be read for its SHA-256.
std::string SummaryJson(const TRunResult& result, const TCatchment& catchment,
                        const TRunDescription& description);

// Name of the catchment's time unit ("s", "min", "h"; "unit code N" for an unknown code).
std::string TimeUnitName(std::int32_t timeUnits);

// The column titles of hydrographs.csv, in order, for a catchment time unit code.
std::vector<std::string> HydrographTableHeaders(std::int32_t timeUnits);

// The values of one row of hydrographs.csv (columns as HydrographTableHeaders) for row of
// element, the catchment time unit being timeUnits.
std::vector<double> HydrographTableRow(const TElementResult& element, const TStepRow& row,
                                       std::int32_t timeUnits);

// Writes hydrographs.csv with the rows of every element of result to path.
void WriteHydrographTable(const std::filesystem::path& path, const TRunResult& result,
                          std::int32_t timeUnits);

// Writes summary.json and hydrographs.csv into directory. Both are attempted; the messages of
// those that failed are returned (empty when both were written).
std::vector<std::string> WriteScriptableOutputs(const std::filesystem::path& directory,
                                                const TRunResult& result,
                                                const TCatchment& catchment,
                                                const TRunDescription& description);

}  // namespace orvante
