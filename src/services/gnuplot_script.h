// Graphs of an element's hydrograph file (element-N-hydsed.xls, tab-separated, time in
// minutes in column 1) drawn by the external gnuplot program: the options of one graph,
// the writer of the gnuplot command script (gnuplot 4.2 syntax, CR LF line ends) and the
// graph operation of the graph window.
//
// The window output uses gnuplot's "windows" terminal on Windows and an interactive terminal
// elsewhere ("qt" of Debian's gnuplot-qt by default, or the one the installed plotter has),
// where the 4.2 font syntax "'arial' 12" is written "'arial,12'"; the script then waits for a
// click or a key ("pause mouse any"), so the plotter is started without waiting for it.
// Paths, file names, the title and the label reach the script only as the string literals of
// base/gnuplot_text.h (no line end, backquote or unescaped quote from a name can end a string
// or a command; control bytes of the names in the title and label show as visible escapes);
// the title and the label are drawn "noenhanced" so that "_" and "^" in a name stay
// characters instead of turning the next one into a subscript or superscript.
//
// Hydrograph files and graph titles carry the element number (ElementNo of the catchment
// file), whatever the element's position in the file.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "sim/run_records.h"

namespace orvante {

// The plotter under the start-up directory: gnuplot/bin/ and this program name.
#ifdef _WIN32
inline constexpr const char* PlotterProgramName = "pgnuplot.exe";
#else
inline constexpr const char* PlotterProgramName = "pgnuplot";
#endif

// The graph files written into a run's output folder: the script, and the image of each
// output type (the window output, type 0, has none). They belong to the run they draw, so a
// new run into the folder takes them away with the run's other outputs.
inline constexpr const char* GraphScriptFileName = "output.gnuplot";
inline constexpr std::array<const char*, 5> GraphImageFileNames = {
    "", "orvante2008image.ps", "orvante2008image.png", "orvante2008image.jpeg",
    "orvante2008image.gif"};

// The interactive terminal of the window output unless the plotter names another.
inline constexpr const char* DefaultWindowTerminal = "qt";

// The first of gnuplot's interactive screen terminals (qt, wxt, x11, windows, aqua) that
// the plotter at plotterPath has, asked through its GPVAL_TERMINALS; empty when it has none
// or cannot be started (gnuplot-nox has none: it writes image files only).
std::string PlotterWindowTerminal(const std::filesystem::path& plotterPath);

// The options of one graph. The texts are stored as the script uses them: labels, title
// and output file as gnuplot string literals (GnuplotLabel), the label with its position
// after it.
struct gnuplot_options {
  std::string Title;
  std::string Label;
  std::string XLabel;
  std::string YLabel;   // first series and left axis
  std::string Y2Label;  // second series and right axis
  int XColumn = 0;      // data columns of the hydrograph file, from 1
  int YColumn = 0;
  int Y2Column = 0;
  bool Y2Enabled = false;
  int OutputType = 0;  // 0 window, 1 PostScript, 2 PNG, 3 JPEG, 4 GIF
  std::string OutputFile;
};

// Writes the gnuplot script for one hydrograph file and runs the plotter on it.
class gnuplot {
 public:
  // `plotterDir` holds the plotter `plotterExe`; `dataFile` is the hydrograph file's name,
  // read from the script's directory.
  gnuplot(std::filesystem::path plotterDir, std::string dataFile, std::string plotterExe);

  void SetOptions(const gnuplot_options& options) { Options = options; }
  // Writes the script into directory/name, never through a link of that name; raises
  // EInOutError "Cannot write <shown>: <reason>" (shown: the path itself when empty).
  void WriteScript(const std::filesystem::path& directory, const std::string& name,
                   const std::filesystem::path& shown = {});
  // The script's text for the current options and script directory.
  std::string ScriptText() const;
  // Runs the plotter in its own directory on the script and waits for its end; returns
  // the plotter's exit status.
  int Run() const;

  // Terminal of the window output (not used on Windows).
  std::string WindowTerminal = DefaultWindowTerminal;

  std::string DataFile;
  std::string ScriptName;
  std::filesystem::path ScriptDir;
  std::filesystem::path PlotterDir;
  std::string PlotterExe;
  gnuplot_options Options;
};

// The options of a graph of element `element` (from 1): first series `firstSeries` 0..5
// (rainfall, infiltration, runoff, discharge, sediment discharge, sediment concentration),
// `secondSeries` 0 for none or 1..6 for the same quantities, `outputType` 0..4. The title
// and label name the file-name parts of the two input files. A value outside its table
// leaves its fields empty.
gnuplot_options MakeGraphOptions(const std::filesystem::path& catchmentFileName,
                                 const std::filesystem::path& rainfallFileName, int element,
                                 int firstSeries, int outputType, int secondSeries);

// The value of a hydrograph file's data column (1 time in min, 2 rainfall, 3 infiltration
// and 4 runoff rate in mm/h, 5 water discharge in m^3/min, 6 sediment concentration in
// m^3/m^3, 7 sediment discharge in kg/min) for one row of the run's hydrograph in memory;
// 0 for another column.
double HydrographColumn(const TStepRow& row, int column);

// Writes startDir/output/output.gnuplot for the graph of element number `element` (its
// hydrograph file element-<element>-hydsed.xls) and runs the plotter
// startDir/gnuplot/bin/PlotterProgramName on it. An image output replaces the image file:
// the plotter is waited for, and the message that names the image is returned once the
// image is there; an image the plotter did not write raises EInOutError with the plotter's
// own message. The window output starts the plotter with `windowTerminal` and returns an
// empty text at once, while the plotter's window stays open.
std::string CreateGraph(const std::filesystem::path& startDir,
                        const std::filesystem::path& catchmentFileName,
                        const std::filesystem::path& rainfallFileName, int element, int firstSeries,
                        int outputType, int secondSeries,
                        const std::string& windowTerminal = DefaultWindowTerminal);

}  // namespace orvante
