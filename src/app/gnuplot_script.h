// Graphs of an element's hydrograph file (element-N-hydsed.xls, tab-separated, time in
// minutes in column 1) drawn by the external gnuplot program: the options of one graph,
// the writer of the gnuplot command script (gnuplot 4.2 syntax, CR LF line ends) and the
// graph operation of the graph window.
//
// The window output uses gnuplot's "windows" terminal on Windows and its interactive "qt"
// terminal elsewhere (Debian's gnuplot-qt), where the 4.2 font syntax "'arial' 12" is
// written "'arial,12'"; the script then waits for a click or a key ("pause mouse any").
// Paths and file names inside the script's double-quoted strings have every backslash
// doubled and every double quote escaped, as gnuplot reads such strings.
#pragma once

#include <filesystem>
#include <string>

namespace orvante {

// The plotter under the start-up directory: gnuplot/bin/ and this program name.
#ifdef _WIN32
inline constexpr const char* PlotterProgramName = "pgnuplot.exe";
#else
inline constexpr const char* PlotterProgramName = "pgnuplot";
#endif

// The options of one graph. The texts are stored as the script uses them: labels, title
// and output file with their double quotes, the label with its position after it.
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
  // Writes the script into directory/name; raises EInOutError when it cannot be written.
  void WriteScript(const std::filesystem::path& directory, const std::string& name);
  // The script's text for the current options and script directory.
  std::string ScriptText() const;
  // Runs the plotter in its own directory on the script and waits for its end; returns
  // the plotter's exit status.
  int Run() const;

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

// Writes startDir/output/output.gnuplot for the graph and runs the plotter
// startDir/gnuplot/bin/PlotterProgramName on it. Returns the message that names the image
// file for an image output, and an empty text for the window output.
std::string CreateGraph(const std::filesystem::path& startDir,
                        const std::filesystem::path& catchmentFileName,
                        const std::filesystem::path& rainfallFileName, int element, int firstSeries,
                        int outputType, int secondSeries);

}  // namespace orvante
