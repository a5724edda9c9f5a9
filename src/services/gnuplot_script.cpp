// The gnuplot script of a hydrograph graph and the graph operation (see gnuplot_script.h).
// Quantities and their columns in the hydrograph file: 2 rainfall rate (mm/h), 3
// infiltration rate (mm/h), 4 runoff rate (mm/h), 5 water discharge (m^3/min), 6 sediment
// concentration (m^3/m^3), 7 sediment discharge (kg/min).
#include "services/gnuplot_script.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/file_writing.h"
#include "base/gnuplot_text.h"
#include "base/units.h"
#include "data/text_tokens.h"
#include "services/file_operations.h"

namespace orvante {

namespace {

// Label is stored as a finished gnuplot string literal, so ScriptText can put it unchanged after
// "set ylabel" and after "title" in the plot command.
struct TQuantity {
  const char* Label;  // with its double quotes
  int Column;
};

// The position in this table is the series number, not the column number: sediment discharge
// (column 7) stands before concentration (column 6). Index 4 therefore plots column 7 and index 5
// column 6, and reordering the entries changes what a caller's series number draws.
constexpr std::array<TQuantity, 6> Quantities = {{
    {"\"Rainfall rate (mm/h)\"", 2},
    {"\"Infiltration rate (mm/h)\"", 3},
    {"\"Runoff rate (mm/h)\"", 4},
    {"\"Water Discharge (m^3/min)\"", 5},
    {"\"Sediment Discharge (kg/min)\"", 7},
    {"\"Sediment Concentration (m^3/m^3)\"", 6},
}};

// gnuplot's interactive screen terminals, in the order of preference.
constexpr std::array<const char*, 5> ScreenTerminals = {"qt", "wxt", "x11", "windows", "aqua"};

// The image file name of an output type ("" for none).
std::string ImageFileName(int outputType) {
  // Type 0 and numbers outside the table both give an empty name, which callers read as "no
  // image"; the check also keeps the index inside the array.
  if (outputType <= 0 || outputType >= static_cast<int>(GraphImageFileNames.size())) return {};
  return GraphImageFileNames[outputType];
}

}  // namespace

gnuplot::gnuplot(std::filesystem::path plotterDir, std::string dataFile, std::string plotterExe)
    : DataFile(std::move(dataFile)),
      PlotterDir(std::move(plotterDir)),
      PlotterExe(std::move(plotterExe)) {}

// Reads ScriptDir, Options and WindowTerminal as they are at the time of the call, so these must
// be set before WriteScript asks for the text.
std::string gnuplot::ScriptText() const {
  const std::string eol = "\r\n";
  const std::string fontPath = "set fontpath " + GnuplotFileName(PlotterDir.string()) + eol;
  const std::string output = "set output " + Options.OutputFile + eol;
  const std::string dataFile = GnuplotFileName(DataFile);

  std::string script =
      "# Gnuplot script file for plotting data in file: " + GnuplotComment(DataFile) + eol;
  script += "# Generated automatically by ORVANTE2008 " + eol;
  script += "#" + eol;
  script += "reset" + eol;
  // The plotter runs in its own directory, so this "cd" is what makes the bare names of the data
  // file and the output image resolve in the script's folder.
  script += "cd  " + GnuplotFileName(ScriptDir.string()) + " " + eol;
  switch (Options.OutputType) {
    case 0:
#ifdef _WIN32
      script += fontPath + "set terminal windows font 'arial' 12" + eol;
#else
      script += fontPath + "set terminal " + WindowTerminal + " font 'arial,12'" + eol;
#endif
      break;
    case 1:
      script += "set terminal postscript" + eol + output;
      break;
    case 2:
      script += fontPath + "set terminal png font 'arial' 12 size 1024,768" + eol + output;
      break;
    case 3:
      script += fontPath + "set terminal jpeg font 'arial' 12 size 1024,768" + eol + output;
      break;
    case 4:
      script += fontPath + "set terminal gif font 'arial' 12 size 1024,768" + eol + output;
      break;
    // An unknown type adds neither a terminal nor an output line, which leaves the plotter's own
    // default terminal in force.
    default:
      break;
  }
  script += "set autoscale xy" + eol;
  script += "set title " + Options.Title + " noenhanced" + eol;
  // No blank is added before "noenhanced" because the label from MakeGraphOptions already ends in
  // one; a label without it would run into the keyword.
  script += "set label " + Options.Label + "noenhanced" + eol;
  script += "set xlabel " + Options.XLabel + eol;
  script += "set ylabel " + Options.YLabel + eol;
  // The axis label serves as the legend title too. With XColumn 1 and YColumn 5 the data part
  // reads "using 1:5".
  const std::string firstPlot = "plot " + dataFile + " using " + std::to_string(Options.XColumn) +
                                ":" + std::to_string(Options.YColumn) + " axes x1y1 title " +
                                Options.YLabel + " with lines lc 3 lw 3";
  if (Options.Y2Enabled) {
    script += "set y2label " + Options.Y2Label + eol;
    // Without "nomirror" the left axis would repeat its tics on the right border, where the second
    // series has its own scale.
    script += "set ytics axis nomirror" + eol;
    script += "set y2tics border nomirror" + eol;
    // The comma and the backslash carry the command on to the next line, so both curves share one
    // graph; a second "plot" command would start a new one.
    script += firstPlot + ",\\" + eol;
    script += "     " + dataFile + " using " + std::to_string(Options.XColumn) + ":" +
              std::to_string(Options.Y2Column) + " axes x1y2 title " + Options.Y2Label +
              " with lines lc 2 lw 3" + eol;
  } else {
    script += firstPlot + eol;
  }
  if (Options.OutputType == 0) script += "pause mouse any" + eol;
  return script;
}

void gnuplot::WriteScript(const std::filesystem::path& directory, const std::string& name,
                          const std::filesystem::path& shown) {
  // Stored before ScriptText is called, since its "cd" line uses ScriptDir; Run and CreateGraph
  // later rebuild the script's path from the same two members.
  ScriptDir = directory;
  ScriptName = name;
  // Never through a link planted in the folder; a failure names the system's reason.
  TFileWriter file(ScriptDir / ScriptName, TFileCreation::Truncate, shown);
  file.Write(ScriptText());
  file.Close();
}

int gnuplot::Run() const {
  return RunProgram(PlotterDir / PlotterExe, {(ScriptDir / ScriptName).string()});
}

gnuplot_options MakeGraphOptions(const std::filesystem::path& catchmentFileName,
                                 const std::filesystem::path& rainfallFileName, int element,
                                 int firstSeries, int outputType, int secondSeries) {
  gnuplot_options options;
  options.Title = GnuplotLabel("ORVANTE2008 - " + catchmentFileName.filename().string() +
                               " : element" + std::to_string(element));
  // The position stays outside the quoted literal, because gnuplot has to read it as part of the
  // command.
  options.Label = GnuplotLabel(" Event file: " + rainfallFileName.filename().string()) +
                  "  at screen 0.70,0.02 ";
  options.XLabel = "\"Time (min)\"";
  options.XColumn = 1;
  // The first series counts from 0, so 3 selects water discharge in column 5.
  if (firstSeries >= 0 && firstSeries < static_cast<int>(Quantities.size())) {
    options.YLabel = Quantities[firstSeries].Label;
    options.YColumn = Quantities[firstSeries].Column;
  }
  options.Y2Enabled = secondSeries != 0;
  // The second series counts from 1 because 0 means none, hence the shift: 4 selects
  // Quantities[3], again water discharge.
  if (secondSeries >= 1 && secondSeries <= static_cast<int>(Quantities.size())) {
    options.Y2Label = Quantities[secondSeries - 1].Label;
    options.Y2Column = Quantities[secondSeries - 1].Column;
  }
  options.OutputType = outputType;
  // The script's set output names the image in double quotes; the window output names none.
  if (const std::string image = ImageFileName(outputType); !image.empty()) {
    options.OutputFile = "\"" + image + "\"";
  }
  return options;
}

double HydrographColumn(const TStepRow& row, int column) {
  switch (column) {
    case 1:
      return row.Time;
    case 2:
      return row.Rain;
    case 3:
      return row.Infiltration;
    case 4:
      return row.Runoff;
    case 5:
      // The row holds the discharge per second while the file's column is per minute: 0.02 m^3/s
      // becomes 1.2 m^3/min.
      return row.Discharge * units::SecondsPerMinute;
    case 6:
      return row.Concentration;
    case 7:
      return row.SedimentDischarge;
    default:
      return 0.0;
  }
}

std::string PlotterWindowTerminal(const std::filesystem::path& plotterPath) {
  TProgramOutput answer;
  try {
    // gnuplot's "print" writes to standard error by default, so the answer is found only because
    // both streams are captured.
    answer = CaptureProgramOutput(plotterPath, {"-e", "print GPVAL_TERMINALS"});
  } catch (const EInOutError&) {
    return {};
  }
  if (answer.Status != 0) return {};
  std::vector<std::string> names;
  std::istringstream words(answer.Text);
  // Splitting into whole words keeps a short name such as "qt" from matching inside a longer
  // terminal name.
  for (std::string word; words >> word;) names.push_back(word);
  // The outer loop follows the preference list, so the plotter's own order has no effect: an
  // answer of "x11 wxt" yields "wxt".
  for (const char* terminal : ScreenTerminals) {
    if (std::find(names.begin(), names.end(), terminal) != names.end()) return terminal;
  }
  return {};
}

std::string CreateGraph(const std::filesystem::path& startDir,
                        const std::filesystem::path& catchmentFileName,
                        const std::filesystem::path& rainfallFileName, int element, int firstSeries,
                        int outputType, int secondSeries, const std::string& windowTerminal) {
  gnuplot plot(startDir / "gnuplot" / "bin", "element-" + std::to_string(element) + "-hydsed.xls",
               PlotterProgramName);
  // The terminal and the options must be in place before WriteScript, which builds the text from
  // them at once.
  plot.WindowTerminal = windowTerminal;
  plot.SetOptions(MakeGraphOptions(catchmentFileName, rainfallFileName, element, firstSeries,
                                   outputType, secondSeries));
  const std::filesystem::path outputDir = startDir / "output";
  plot.WriteScript(outputDir, GraphScriptFileName);
  const std::filesystem::path plotter = plot.PlotterDir / plot.PlotterExe;
  const std::filesystem::path script = plot.ScriptDir / plot.ScriptName;
  if (outputType == 0) {
    StartDetachedProgram(plotter, {script.string()});
    return "";
  }
  // An image of an earlier graph must not pass for this one.
  const std::filesystem::path image = outputDir / ImageFileName(outputType);
  std::error_code ec;
  // A missing image is no error here, and the error code is not examined.
  if (!image.filename().empty()) std::filesystem::remove(image, ec);
  const TProgramOutput plotted = CaptureProgramOutput(plotter, {script.string()});
  // Success is judged by a non-empty image, not by the exit status. If file_size fails it returns
  // a huge value rather than 0, so "ec" is tested after it.
  if (image.filename().empty() || !std::filesystem::is_regular_file(image, ec) ||
      std::filesystem::file_size(image, ec) == 0 || ec) {
    std::string why(TrimBlanks(plotted.Text));
    // The exit status is used only when the plotter printed nothing but blanks.
    if (why.empty()) why = "exit status " + std::to_string(plotted.Status);
    throw EInOutError("gnuplot did not write the image " + image.string() + " (" + why + ")");
  }
  return "binary image file" + plot.Options.OutputFile + "\r\ngenerated in ..\\OUTPUT directory";
}

}  // namespace orvante
