// orvante apply CALIBRATION.json CATCHMENT -o FILE: writes CATCHMENT with the values that a
// calibration found (its calibration.json: parameters, values, the elements they apply to)
// into FILE, as the calibration writes its own calibrated catchment: only those values
// replaced, each checked by reading the file back. For split-sample validation: calibrate on
// one event, apply the values to the catchment of another and run it. FILE is written whole
// (never half), and never over CATCHMENT. Exit status 0 when written, 2 for an unusable
// argument, calibration file or catchment, 3 when FILE cannot be written.
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/number_format.h"
#include "cli/calibrated_catchment.h"
#include "cli/commands.h"
#include "cli/input_loading.h"
#include "studies/calibration.h"
#include "studies/parameters.h"

namespace orvante::cli {

namespace {

namespace fs = std::filesystem;

struct TApplyOptions {
  std::string CalibrationPath, CatchmentPath, OutputPath;
};

// What a calibration.json gives apply.
struct TCalibratedValues {
  std::vector<TCalibrationParameter> Parameters;
  std::vector<double> Values;
  std::vector<std::int32_t> Elements;
};

// Reads the parameters, their values and the elements of a calibration.json; raises
// EOrvanteError naming the file and what it lacks.
TCalibratedValues ReadCalibratedValues(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EInOutError("cannot open " + path.string());
  const nlohmann::json report = nlohmann::json::parse(file, nullptr, false);
  auto fault = [&](const std::string& what) {
    return EOrvanteError(path.string() + ": " + what + " (write it with orvante calibrate)");
  };
  if (report.is_discarded() || !report.is_object()) throw fault("not a JSON object");
  const auto parameters = report.find("parameters");
  if (parameters == report.end() || !parameters->is_array() || parameters->empty()) {
    throw fault("no \"parameters\" list");
  }
  TCalibratedValues calibrated;
  for (const nlohmann::json& entry : *parameters) {
    if (!entry.is_object() || !entry.value("name", nlohmann::json()).is_string() ||
        !entry.value("value", nlohmann::json()).is_number()) {
      throw fault("a parameter without a \"name\" text and a \"value\" number: " + entry.dump());
    }
    TCalibrationParameter parameter;
    parameter.Column = &FindParameterColumn(entry["name"].get<std::string>());
    parameter.Multiplier = entry.value("multiplier", false);
    calibrated.Parameters.push_back(parameter);
    calibrated.Values.push_back(entry["value"].get<double>());
  }
  const nlohmann::json elements = report.value("elements", nlohmann::json::array());
  if (!elements.is_array()) throw fault("\"elements\" is not a list of element numbers");
  for (const nlohmann::json& number : elements) {
    if (!number.is_number_integer()) throw fault("element " + number.dump() + " is no number");
    calibrated.Elements.push_back(number.get<std::int32_t>());
  }
  return calibrated;
}

int Apply(const TApplyOptions& options, bool quiet) {
  const TCalibratedValues calibrated = ReadCalibratedValues(options.CalibrationPath);
  LoadedInputs inputs;
  if (!LoadInputs("apply", options.CatchmentPath, "", inputs)) return exit_status::UnusableInput;
  const fs::path output = options.OutputPath;
  std::error_code ignored;
  if (fs::equivalent(output, options.CatchmentPath, ignored)) {
    std::cerr << "orvante apply: " << output.string()
              << " is the input catchment: choose another -o file\n";
    return exit_status::UnusableInput;
  }
  const auto catchment = WithCalibratedValues(*inputs.Catchment, calibrated.Parameters,
                                              calibrated.Elements, calibrated.Values);
  WriteCalibratedCatchment(output, CatchmentText(options.CatchmentPath), *catchment,
                           calibrated.Parameters);
  if (!quiet) {
    std::cout << "wrote " << output.string() << " with";
    for (std::size_t p = 0; p < calibrated.Values.size(); ++p) {
      std::cout << " " << ParameterLabel(calibrated.Parameters[p]) << "="
                << FormatGeneral(calibrated.Values[p], 6);
    }
    std::cout << "\n";
  }
  return exit_status::Success;
}

}  // namespace

void AddApplyCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "apply", "Write a catchment with the values a calibration found (split-sample validation)");
  static TApplyOptions options;
  command->add_option("CALIBRATION", options.CalibrationPath, "calibration.json of a calibration")
      ->required();
  command->add_option("CATCHMENT", options.CatchmentPath, "catchment file (text or spreadsheet)")
      ->required();
  command->add_option("-o,--output", options.OutputPath, "the catchment file to write")->required();
  command->callback([&status, command] {
    status = StatusOf("apply", [&] { return Apply(options, Quiet(*command)); });
  });
}

}  // namespace orvante::cli
