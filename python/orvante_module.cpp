// The Python module `orvante`: reads the catchment and rainfall files, lets a script change
// the element parameters by their column titles, and runs the model in-process through the
// engine entry point with the GIL released, so that threads run several simulations at once.
// The result carries what summary.json and hydrographs.csv hold: the water balance, every
// element's summary and the hydrographs (pandas DataFrames; dicts of numpy arrays without
// pandas). No model logic lives here.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cmath>
#include <memory>
#include <optional>

#include "base/errors.h"
#include "base/sha256.h"
#include "base/version.h"
#include "data/input_check.h"
#include "data/readers.h"
#include "data/text_tokens.h"
#include "reports/scriptable_outputs.h"
#include "services/run_into_folder.h"
#include "sim/model_run.h"
#include "studies/parameters.h"

namespace py = pybind11;
using namespace orvante;

namespace {

// A loaded catchment with the file it came from; shared by the element views of Python.
struct TLoadedCatchment {
  TCatchment Catchment;
  std::filesystem::path Path;
  std::vector<std::string> Lines;  // the file's lines as read, for the input check
  std::string Sha256;              // of the file as read
  bool Modified = false;           // a parameter was changed after reading
};

struct TLoadedRainfall {
  std::unique_ptr<TEvent> Event = std::make_unique<TEvent>();  // large: on the heap
  std::filesystem::path Path;
  std::string Sha256;
};

// One element of a loaded catchment, seen from Python: its parameters are attributes named by
// the column titles of the catchment file (SatConductivity, Erodibility ...), in the file's
// units.
struct TElementView {
  std::shared_ptr<TLoadedCatchment> Owner;
  int Index;
  TElement& Element() const { return Owner->Catchment.Arr_elements[Index]; }
};

// "plane", "channel", "thalweg" or "unknown".
std::string KindText(TElementKind kind) {
  return std::string(ElementKindName(kind, TLetterCase::Lower, "unknown"));
}

const TElementColumn& ParameterColumn(const std::string& name) {
  try {
    return FindParameterColumn(name);
  } catch (const EOrvanteError& unknown) {
    throw py::attribute_error(unknown.what());
  }
}

// Arguments from Python are checked here before any of them reaches the engine: None or an
// object of another type gives a TypeError that names the function and the argument, a value
// the engine cannot take a ValueError.

// The name of a Python object's type, for messages.
std::string TypeName(const py::handle& value) {
  return py::str(py::type::handle_of(value).attr("__name__"));
}

// `value` as a loaded catchment or rainfall (T); `argument` is "function(): name".
template <class T>
std::shared_ptr<T> LoadedArgument(const py::handle& value, const std::string& argument,
                                  const char* typeName) {
  if (!py::isinstance<T>(value)) {
    throw py::type_error(argument + " must be an " + typeName + ", not " + TypeName(value));
  }
  return value.cast<std::shared_ptr<T>>();
}

// A path: str, bytes or os.PathLike, without NUL bytes.
std::filesystem::path PathArgument(const py::handle& value, const std::string& argument) {
  const py::module_ os = py::module_::import("os");
  py::object name;
  try {
    name = os.attr("fspath")(value);
  } catch (const py::error_already_set& wrongType) {
    if (!wrongType.matches(PyExc_TypeError)) throw;
    throw py::type_error(argument + " must be a path (str, bytes or os.PathLike), not " +
                         TypeName(value));
  }
  const std::string bytes = os.attr("fsencode")(name).cast<std::string>();
  if (bytes.find('\0') != std::string::npos) {
    throw py::value_error(argument + " holds a NUL byte");
  }
  return std::filesystem::path(bytes);
}

// True or False only (None, 0 or "yes" are refused rather than taken for a flag).
bool FlagArgument(const py::handle& value, const std::string& argument) {
  if (!py::isinstance<py::bool_>(value)) {
    throw py::type_error(argument + " must be True or False, not " + TypeName(value));
  }
  return value.cast<bool>();
}

// A text (str).
std::string TextArgument(const py::handle& value, const std::string& argument) {
  if (!py::isinstance<py::str>(value)) {
    throw py::type_error(argument + " must be a str, not " + TypeName(value));
  }
  return value.cast<std::string>();
}

// A number (int, float or a numpy number); a TypeError for anything else, an OverflowError for
// an int beyond the double range.
double NumberArgument(const py::handle& value, const std::string& argument) {
  if (!PyNumber_Check(value.ptr()) || PyComplex_Check(value.ptr())) {
    throw py::type_error(argument + " must be a number, not " + TypeName(value));
  }
  const double number = PyFloat_AsDouble(value.ptr());
  if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return number;
}

// Sets a parameter; a new Length also renews the values the reader derives from it.
void SetElementParameter(const TElementView& view, const std::string& name, double value) {
  const TElementColumn& column = ParameterColumn(name);
  if (!std::isfinite(value)) {
    throw py::value_error(name + " must be a finite number, not " + std::to_string(value));
  }
  orvante::SetElementParameter(view.Element(), column, value);
  view.Owner->Modified = true;
}

py::dict ElementParameters(const TElementView& view) {
  py::dict parameters;
  for (const TElementColumn& column : ElementColumns()) {
    if (column.Type == TColumnType::Real || column.Type == TColumnType::Integer) {
      parameters[column.Field] = GetParameter(view.Element(), column);
    }
  }
  return parameters;
}

std::shared_ptr<TLoadedCatchment> ReadCatchmentFile(const std::filesystem::path& path) {
  auto loaded = std::make_shared<TLoadedCatchment>();
  TTextCursor text(path.string());
  loaded->Lines = text.Lines();
  ReadCatchment(loaded->Catchment, std::move(text));
  loaded->Path = path;
  loaded->Sha256 = Sha256OfFile(path);
  return loaded;
}

std::shared_ptr<TLoadedRainfall> ReadRainfallFile(const std::filesystem::path& path) {
  auto loaded = std::make_shared<TLoadedRainfall>();
  ReadRainfall(*loaded->Event, path.string());
  loaded->Path = path;
  loaded->Sha256 = Sha256OfFile(path);
  return loaded;
}

// Columns as a pandas DataFrame, or as a dict of numpy arrays when pandas is missing.
py::object Table(const py::dict& columns) {
  try {
    return py::module_::import("pandas").attr("DataFrame")(columns);
  } catch (const py::error_already_set& missing) {
    if (!missing.matches(PyExc_ImportError)) throw;
    return columns;
  }
}

// The hydrograph rows of every element, columns as hydrographs.csv names them.
py::object HydrographTable(const TRunResult& result, std::int32_t timeUnits) {
  const auto headers = HydrographTableHeaders(timeUnits);
  std::size_t rowCount = 0;
  for (const TElementResult& element : result.Elements) rowCount += element.Rows.size();
  py::array_t<std::int32_t> elementColumn(static_cast<py::ssize_t>(rowCount));
  std::vector<py::array_t<double>> columns;
  for (std::size_t c = 1; c < headers.size(); ++c) {
    columns.emplace_back(static_cast<py::ssize_t>(rowCount));
  }
  std::size_t r = 0;
  for (const TElementResult& element : result.Elements) {
    for (const TStepRow& row : element.Rows) {
      const auto values = HydrographTableRow(element, row, timeUnits);
      elementColumn.mutable_at(r) = element.ElementNo;
      for (std::size_t c = 1; c < values.size(); ++c) columns[c - 1].mutable_at(r) = values[c];
      ++r;
    }
  }
  py::dict table;
  table[py::str(headers[0])] = elementColumn;
  for (std::size_t c = 1; c < headers.size(); ++c) table[py::str(headers[c])] = columns[c - 1];
  return Table(table);
}

// What a run gives back to Python: the engine's result and its tables as Python objects.
struct TPyResult {
  TRunResult Run;
  py::dict Summary;       // summary.json as Python objects
  py::dict WaterBalance;  // figure name -> value; empty after an anomaly
  py::dict Units;         // figure name -> unit, for the water balance and the elements
  py::object Elements;    // one row per element
  py::object Hydrographs;
  std::vector<std::string> OutputErrors;  // outputs that could not be written
};

// The model options of run()'s arguments; raises ValueError naming an unknown exchange.
TModelOptions ModelOptions(const std::string& sedimentExchange, bool keepFilledRills, bool check) {
  const std::optional<TSedimentExchange> exchange = SedimentExchangeFromName(sedimentExchange);
  if (!exchange) {
    throw py::value_error("Unknown sediment_exchange \"" + sedimentExchange +
                          "\"; the exchanges are " + SedimentExchangeNames());
  }
  return {.SedimentExchange = *exchange, .KeepFilledRills = keepFilledRills, .InputCheck = check};
}

// The input check of catchment (as it is now, edits included) and rainfall: each warning as a
// Python UserWarning; refusals raise ValueError with their texts, one per line.
void CheckBeforeRun(const TLoadedCatchment& catchment, const TLoadedRainfall& rainfall) {
  const TInputSources sources{.CatchmentName = catchment.Path.string(),
                              .CatchmentLines = catchment.Lines,
                              .RainfallName = rainfall.Path.string()};
  const TInputCheck check = CheckInputs(catchment.Catchment, rainfall.Event.get(), sources);
  for (const std::string& warning : check.Warnings) {
    py::module_::import("warnings").attr("warn")(warning);
  }
  if (check.Refusals.empty()) return;
  std::string text;
  for (const std::string& refusal : check.Refusals) text += (text.empty() ? "" : "\n") + refusal;
  throw py::value_error(text);
}

TPyResult Run(const std::shared_ptr<TLoadedCatchment>& catchment,
              const std::shared_ptr<TLoadedRainfall>& rainfall,
              const std::optional<std::filesystem::path>& outputDir,
              const std::string& sedimentExchange, bool keepFilledRills, bool check) {
  const TModelOptions model = ModelOptions(sedimentExchange, keepFilledRills, check);
  if (model.InputCheck) CheckBeforeRun(*catchment, *rainfall);
  // The run's own copy of the catchment, taken while Python cannot change it.
  const auto input = std::make_unique<TCatchment>(catchment->Catchment);
  const TRunDescription description{
      .Inputs = {{"catchment", catchment->Path, catchment->Modified, catchment->Sha256},
                 {"rainfall", rainfall->Path, false, rainfall->Sha256}},
      .Model = model,
      .OutputDirectory = outputDir ? outputDir->string() : ""};
  TRunResult result;
  std::string summaryText;
  std::vector<std::string> outputErrors;
  {
    py::gil_scoped_release released;
    TRunOptions options;
    options.Model = model;
    if (outputDir) {
      // With an output folder the run goes through the one run-into-folder of every client:
      // its files replace the earlier outputs only when every one of them was written.
      TFolderRun run = RunIntoFolder(*input, *rainfall->Event, *outputDir,
                                     {.Run = options, .Description = description});
      result = std::move(run.Result);
      outputErrors = std::move(run.OutputErrors);
      if (result.FileWriteFailed) {
        outputErrors.push_back("the log or a hydrograph file could not be written (log_lines)");
      }
    } else {
      result = RunModel(*input, *rainfall->Event, options);
    }
    summaryText = SummaryJson(result, *input, description);
  }
  TPyResult py;
  py.OutputErrors = std::move(outputErrors);
  py.Summary = py::module_::import("json").attr("loads")(summaryText);

  const py::object balance = py.Summary["water_balance"];  // None after an anomaly
  for (const auto item : balance.is_none() ? py::dict() : balance.cast<py::dict>()) {
    py.WaterBalance[item.first] = item.second["value"];
    py.Units[item.first] = item.second["unit"];
  }
  py::dict columns;
  py::list numbers, kinds, rills;
  for (const auto element : py.Summary["elements"]) {
    numbers.append(element["element"]);
    kinds.append(element["kind"]);
    rills.append(element["rills_in_run"]);
  }
  columns["element"] = numbers;
  columns["kind"] = kinds;
  columns["rills_in_run"] = rills;
  for (const auto element : py.Summary["elements"]) {
    for (const auto figure : element["figures"].cast<py::dict>()) {
      if (!columns.contains(figure.first)) columns[figure.first] = py::list();
      columns[figure.first].cast<py::list>().append(figure.second["value"]);
      py.Units[figure.first] = figure.second["unit"];
    }
  }
  py.Elements = Table(columns);
  py.Hydrographs = HydrographTable(result, input->TCatchmentRec.TimeUnits);
  py.Run = std::move(result);
  return py;
}

}  // namespace

PYBIND11_MODULE(orvante, m) {
  m.doc() = "Orvante: rainfall, runoff and soil erosion of one event on a small catchment";
  m.attr("__version__") = ProgramVersion;
  m.attr("commit") = ProgramCommit;
  static py::exception<EOrvanteError> error(m, "Error", PyExc_RuntimeError);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const EOrvanteError& e) {
      error(e.what());
    }
  });

  py::class_<TElementView>(m, "Element",
                           "An element of a catchment; its parameters are attributes named by "
                           "the column titles of the catchment file, in the file's units")
      .def_property_readonly("ElementNo",
                             [](const TElementView& v) { return v.Element().ElementNo; })
      .def_property_readonly(
          "kind", [](const TElementView& v) { return KindText(v.Element().ElementKind); })
      .def("parameters", &ElementParameters, "Every parameter column as {title: value}")
      .def("__getattr__",
           [](const TElementView& v, const std::string& name) {
             return GetParameter(v.Element(), ParameterColumn(name));
           })
      .def("__setattr__",
           [](const TElementView& v, const std::string& name, const py::handle& value) {
             SetElementParameter(v, name, NumberArgument(value, name));
           })
      .def("__repr__", [](const TElementView& v) {
        return "<orvante.Element " + std::to_string(v.Element().ElementNo) + " (" +
               KindText(v.Element().ElementKind) + ")>";
      });

  py::class_<TLoadedCatchment, std::shared_ptr<TLoadedCatchment>>(m, "Catchment")
      .def_property_readonly("path", [](const TLoadedCatchment& c) { return c.Path; })
      .def_property_readonly("modified", [](const TLoadedCatchment& c) { return c.Modified; })
      .def_property_readonly("time_unit",
                             [](const TLoadedCatchment& c) {
                               return TimeUnitName(c.Catchment.TCatchmentRec.TimeUnits);
                             })
      .def_property_readonly(
          "time_step", [](const TLoadedCatchment& c) { return c.Catchment.TCatchmentRec.TimeStep; })
      .def_property_readonly(
          "simulation_time",
          [](const TLoadedCatchment& c) { return c.Catchment.TCatchmentRec.SimulationTime; })
      .def_property_readonly(
          "elements",
          [](const std::shared_ptr<TLoadedCatchment>& c) {
            if (!c) throw py::type_error("Catchment.elements: self must be an orvante.Catchment");
            py::list elements;
            for (int i = 0; i < c->Catchment.TCatchmentRec.ElementCount; ++i) {
              elements.append(TElementView{c, i});
            }
            return elements;
          },
          "The elements in file order (views: a change goes into this catchment)")
      .def(
          "copy", [](const TLoadedCatchment& c) { return std::make_shared<TLoadedCatchment>(c); },
          "An independent copy, to change without touching this one")
      .def("__repr__", [](const TLoadedCatchment& c) {
        return "<orvante.Catchment " + c.Path.string() + ": " +
               std::to_string(c.Catchment.TCatchmentRec.ElementCount) + " elements>";
      });

  py::class_<TLoadedRainfall, std::shared_ptr<TLoadedRainfall>>(m, "Rainfall")
      .def_property_readonly("path", [](const TLoadedRainfall& r) { return r.Path; })
      .def("__repr__", [](const TLoadedRainfall& r) {
        return "<orvante.Rainfall " + r.Path.string() + ": " +
               std::to_string(r.Event->SeriesCount) + " points>";
      });

  py::class_<TPyResult>(m, "Result", "What a run computed")
      .def_property_readonly(
          "normal", [](const TPyResult& r) { return r.Run.Normal; }, "the run ended NORMALLY")
      .def_property_readonly("stopped", [](const TPyResult& r) { return r.Run.Stopped; })
      .def_property_readonly("log_lines", [](const TPyResult& r) { return r.Run.LogLines; })
      .def_property_readonly(
          "error_lines", [](const TPyResult& r) { return r.Run.ErrorLines; },
          "after an anomaly: why")
      .def_property_readonly("start_error", [](const TPyResult& r) { return r.Run.StartError; })
      .def_readonly("summary", &TPyResult::Summary, "summary.json as Python objects")
      .def_readonly("water_balance", &TPyResult::WaterBalance,
                    "catchment water balance {figure: value} (units in .units); empty after "
                    "an anomaly")
      .def_readonly("units", &TPyResult::Units, "{figure: unit} of the balance and the elements")
      .def_readonly("elements", &TPyResult::Elements, "one row per computed element")
      .def_readonly("hydrographs", &TPyResult::Hydrographs,
                    "every element's hydrograph rows, columns as in hydrographs.csv")
      .def_readonly("output_errors", &TPyResult::OutputErrors,
                    "outputs that could not be written into output_dir; when there is any, "
                    "none of the run's files went there and the earlier outputs are as they were")
      .def("__repr__", [](const TPyResult& r) {
        return std::string("<orvante.Result ") + (r.Run.Normal ? "NORMALLY" : "ANOMALY") + ">";
      });

  m.def(
      "read_catchment",
      [](const py::handle& path) {
        return ReadCatchmentFile(PathArgument(path, "read_catchment(): path"));
      },
      py::arg("path"), "Reads a catchment text file (the converted format of examples/README.md)");
  m.def(
      "read_rainfall",
      [](const py::handle& path) {
        return ReadRainfallFile(PathArgument(path, "read_rainfall(): path"));
      },
      py::arg("path"), "Reads a rainfall text file");
  m.def(
      "run",
      [](const py::handle& catchment, const py::handle& rainfall, const py::handle& outputDir,
         const py::handle& sedimentExchange, const py::handle& keepFilledRills,
         const py::handle& check) {
        std::optional<std::filesystem::path> output;
        if (!outputDir.is_none()) output = PathArgument(outputDir, "run(): output_dir");
        return Run(
            LoadedArgument<TLoadedCatchment>(catchment, "run(): catchment", "orvante.Catchment"),
            LoadedArgument<TLoadedRainfall>(rainfall, "run(): rainfall", "orvante.Rainfall"),
            output, TextArgument(sedimentExchange, "run(): sediment_exchange"),
            FlagArgument(keepFilledRills, "run(): keep_filled_rills"),
            FlagArgument(check, "run(): check"));
      },
      py::arg("catchment"), py::arg("rainfall"), py::arg("output_dir") = py::none(),
      py::arg("sediment_exchange") =
          std::string(SedimentExchangeName(TModelOptions{}.SedimentExchange)),
      py::arg("keep_filled_rills") = TModelOptions{}.KeepFilledRills,
      py::arg("check") = TModelOptions{}.InputCheck,
      "Runs the catchment under the rainfall. With output_dir, writes there what `orvante "
      "run` writes. sediment_exchange (\"stable\" or \"original\"), keep_filled_rills and "
      "check as `orvante run --sediment-exchange`, `--keep-filled-rills` and `--no-check`: "
      "check runs the input check on the catchment as it is now and raises ValueError with "
      "its refusals (its warnings are Python warnings). Releases the GIL while the model "
      "runs.");
}
