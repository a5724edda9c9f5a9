// The gnuplot script of a hydrograph graph, byte for byte, and a graph drawn by gnuplot.
#include "services/gnuplot_script.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "base/errors.h"
#include "base/gnuplot_text.h"
#include "base/visible_text.h"
#include "services/file_operations.h"
#include "support/hostile_names.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::ReadFile;
using testing::TempDir;

constexpr const char* PlotterDir = "/opt/orvante/gnuplot/bin";

std::string ScriptFor(const std::filesystem::path& dir, int firstSeries, int outputType,
                      int secondSeries) {
  gnuplot plot(PlotterDir, "element-4-hydsed.xls", PlotterProgramName);
  plot.SetOptions(MakeGraphOptions("/data/my catchment.xls", "/data/storm 1.xls", 4, firstSeries,
                                   outputType, secondSeries));
  plot.WriteScript(dir, "output.gnuplot");
  return ReadFile(dir / "output.gnuplot");
}

std::string Head(const std::filesystem::path& dir) {
  return "# Gnuplot script file for plotting data in file: element-4-hydsed.xls\r\n"
         "# Generated automatically by ORVANTE2008 \r\n"
         "#\r\n"
         "reset\r\n"
         "cd  \"" +
         dir.string() +
         "\" \r\n"
         "set fontpath \"/opt/orvante/gnuplot/bin\"\r\n";
}

const char* const Titles =
    "set autoscale xy\r\n"
    "set title \"ORVANTE2008 - my catchment.xls : element4\" noenhanced\r\n"
    "set label \" Event file: storm 1.xls\"  at screen 0.70,0.02 noenhanced\r\n"
    "set xlabel \"Time (min)\"\r\n";

TEST(GnuplotScript, DischargeInAWindow) {
  TempDir dir;
  EXPECT_EQ(ScriptFor(dir.path(), 3, 0, 0),
            Head(dir.path()) + "set terminal qt font 'arial,12'\r\n" + Titles +
                "set ylabel \"Water Discharge (m^3/min)\"\r\n"
                "plot \"element-4-hydsed.xls\" using 1:5 axes x1y1 title \"Water Discharge "
                "(m^3/min)\" with lines lc 3 lw 3\r\n"
                "pause mouse any\r\n");
}

TEST(GnuplotScript, RainfallAndRunoffAsPng) {
  TempDir dir;
  EXPECT_EQ(ScriptFor(dir.path(), 0, 2, 3),
            Head(dir.path()) +
                "set terminal png font 'arial' 12 size 1024,768\r\n"
                "set output \"orvante2008image.png\"\r\n" +
                Titles +
                "set ylabel \"Rainfall rate (mm/h)\"\r\n"
                "set y2label \"Runoff rate (mm/h)\"\r\n"
                "set ytics axis nomirror\r\n"
                "set y2tics border nomirror\r\n"
                "plot \"element-4-hydsed.xls\" using 1:2 axes x1y1 title \"Rainfall rate (mm/h)\" "
                "with lines lc 3 lw 3,\\\r\n"
                "     \"element-4-hydsed.xls\" using 1:4 axes x1y2 title \"Runoff rate (mm/h)\" "
                "with lines lc 2 lw 3\r\n");
}

TEST(GnuplotScript, SedimentSeriesUseTheirColumns) {
  // sediment discharge is column 7, sediment concentration column 6 (hydrograph file order)
  const gnuplot_options options = MakeGraphOptions("c.xls", "r.xls", 1, 4, 1, 6);
  EXPECT_EQ(options.YColumn, 7);
  EXPECT_EQ(options.YLabel, "\"Sediment Discharge (kg/min)\"");
  EXPECT_EQ(options.Y2Column, 6);
  EXPECT_EQ(options.Y2Label, "\"Sediment Concentration (m^3/m^3)\"");
  EXPECT_EQ(options.OutputFile, "\"orvante2008image.ps\"");
}

TEST(GnuplotScript, QuotesAndBackslashesInNamesAreEscaped) {
  const gnuplot_options options = MakeGraphOptions("/d/a\"b\\c.xls", "/d/r.xls", 2, 0, 0, 0);
  EXPECT_EQ(options.Title, "\"ORVANTE2008 - a\\\"b\\\\c.xls : element2\"");
  TempDir dir;
  gnuplot plot("/opt/say \"hi\"\\bin", "element-2-hydsed.xls", PlotterProgramName);
  plot.SetOptions(options);
  plot.WriteScript(dir.path(), "output.gnuplot");
  EXPECT_NE(
      ReadFile(dir / "output.gnuplot").find("set fontpath \"/opt/say \\\"hi\\\"\\\\bin\"\r\n"),
      std::string::npos);
}

// gnuplot prints each hostile text through its literal into a file: every text comes back as it
// was (a label with its control bytes made visible) and the marker file is never created.
// (A text with a NUL byte would come back cut at it: gnuplot strings end at NUL.)
TEST(GnuplotText, GnuplotReadsEveryHostileTextBackAndRunsNothing) {
  const std::filesystem::path gnuplotProgram = "/usr/bin/gnuplot";
  if (!std::filesystem::exists(gnuplotProgram)) GTEST_SKIP() << "gnuplot is not installed";
  TempDir dir;
  const std::filesystem::path marker = dir / "marker";
  ::setenv("ORVANTE_MARKER", marker.c_str(), 1);
  std::string script = "set print " + GnuplotFileName((dir / "printed").string()) + "\n";
  // The hostile names, and the texts kept in fuzz/regressions/gnuplot/ (any bytes).
  std::vector<std::string> texts = testing::HostileNames();
  const std::filesystem::path kept =
      std::filesystem::path(ORVANTE_SOURCE_DIR) / "fuzz" / "regressions" / "gnuplot";
  for (const auto& entry : std::filesystem::directory_iterator(kept)) {
    texts.push_back(ReadFile(entry.path()));
  }
  std::string expected;
  for (const std::string& text : texts) {
    // The text as a string value, as a label, and as a file name gnuplot writes to.
    script += "print strlen(" + GnuplotString(text) + "), " + GnuplotString(text) + "\n";
    script += "print " + GnuplotLabel(text) + "\n";
    script += "# " + GnuplotComment(text) + "\n";
    expected += std::to_string(text.size()) + " " + text + "\n" + VisibleText(text) + "\n";
  }
  std::ofstream(dir / "script.gnuplot", std::ios::binary) << script;
  const TProgramOutput run =
      CaptureProgramOutput(gnuplotProgram, {(dir / "script.gnuplot").string()});
  EXPECT_EQ(run.Status, 0) << run.Text;
  EXPECT_EQ(ReadFile(dir / "printed"), expected);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(GnuplotScript, ScriptInAMissingDirectoryIsAnError) {
  TempDir dir;
  gnuplot plot(PlotterDir, "element-1-hydsed.xls", PlotterProgramName);
  EXPECT_THROW(plot.WriteScript(dir / "output", "output.gnuplot"), EInOutError);
}

// An installation folder at startDir whose plotter is the installed gnuplot, with a small
// hydrograph file of element 1 in its output folder.
void GnuplotInstallation(const std::filesystem::path& gnuplotProgram,
                         const std::filesystem::path& startDir) {
  std::filesystem::create_directories(startDir / "output");
  std::filesystem::create_directories(startDir / "gnuplot" / "bin");
  std::filesystem::create_symlink(gnuplotProgram,
                                  startDir / "gnuplot" / "bin" / PlotterProgramName);
  std::filesystem::copy_file(
      std::filesystem::path(ORVANTE_FIXTURES) / "graphs" / "element-1-hydsed.xls",
      startDir / "output" / "element-1-hydsed.xls");
}

// Draws the outlet hydrograph of a small hydrograph file with the installed gnuplot, from
// an installation folder whose name holds blanks, quotes and ";".
TEST(CreateGraph, GnuplotDrawsAPng) {
  const std::filesystem::path gnuplotProgram = "/usr/bin/gnuplot";
  if (!std::filesystem::exists(gnuplotProgram)) GTEST_SKIP() << "gnuplot is not installed";
  TempDir dir;
  const std::filesystem::path startDir = dir / "Orvante 2010; \"test\"";
  GnuplotInstallation(gnuplotProgram, startDir);

  const std::string message =
      CreateGraph(startDir, "/data/catchment.xls", "/data/rain.xls", 1, 3, 2, 5);

  EXPECT_EQ(message,
            "binary image file\"orvante2008image.png\"\r\ngenerated in ..\\OUTPUT directory");
  const std::string image = ReadFile(startDir / "output" / "orvante2008image.png");
  ASSERT_GE(image.size(), 8u);
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// An installation folder whose plotter is a shell script with the given body.
std::filesystem::path FakePlotterInstallation(const TempDir& dir, const std::string& body) {
  const std::filesystem::path startDir = dir / "install";
  std::filesystem::create_directories(startDir / "output");
  std::filesystem::create_directories(startDir / "gnuplot" / "bin");
  const std::filesystem::path plotter = startDir / "gnuplot" / "bin" / PlotterProgramName;
  std::ofstream(plotter) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(plotter, std::filesystem::perms::owner_all);
  return startDir;
}

// The desktop program's CREATE GRAPH from an installation folder, with input files and the
// installation folder named by each hostile name: gnuplot draws the image and runs nothing.
TEST(CreateGraph, HostileNamesAreDrawnAndRunNothing) {
  const std::filesystem::path gnuplotProgram = "/usr/bin/gnuplot";
  if (!std::filesystem::exists(gnuplotProgram)) GTEST_SKIP() << "gnuplot is not installed";
  TempDir dir;
  const std::filesystem::path marker = dir / "marker";
  ::setenv("ORVANTE_MARKER", marker.c_str(), 1);
  for (const std::string& name : testing::HostileNames()) {
    SCOPED_TRACE(VisibleText(name));
    const std::filesystem::path startDir = dir / name;
    GnuplotInstallation(gnuplotProgram, startDir);

    EXPECT_NO_THROW(CreateGraph(startDir, dir / (name + ".xls"), dir / name, 1, 3, 2, 5));

    EXPECT_EQ(ReadFile(startDir / "output" / "orvante2008image.png").substr(0, 8),
              "\x89PNG\r\n\x1a\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::filesystem::remove_all(startDir);
  }
}

TEST(PlotterWindowTerminal, TheFirstScreenTerminalThePlotterHas) {
  TempDir dir;
  const struct {
    const char* Terminals;
    const char* Expected;
  } cases[] = {
      {"dumb png wxt x11", "wxt"},
      {"cairolatex png qt svg x11", "qt"},
      {"dumb png postscript xterm", ""},  // a text terminal draws no window
  };
  for (const auto& c : cases) {
    const std::filesystem::path startDir =
        FakePlotterInstallation(dir, std::string("echo ' ") + c.Terminals + "' >&2\n");
    EXPECT_EQ(PlotterWindowTerminal(startDir / "gnuplot" / "bin" / PlotterProgramName), c.Expected)
        << c.Terminals;
    std::filesystem::remove_all(startDir);
  }
  EXPECT_EQ(PlotterWindowTerminal(dir / "no" / "plotter"), "");
  if (std::filesystem::exists("/usr/bin/gnuplot")) {
    // The set-up installs gnuplot-nox, which writes image files only.
    EXPECT_EQ(PlotterWindowTerminal("/usr/bin/gnuplot"), "");
  }
}

// A plotter that writes no image: the graph reports the failure in the plotter's words, and an
// image of an earlier graph does not pass for the new one.
TEST(CreateGraph, AnImageThePlotterDidNotWriteIsAnError) {
  TempDir dir;
  const std::filesystem::path startDir =
      FakePlotterInstallation(dir, "echo 'line 9: unknown terminal type' >&2\nexit 1\n");
  std::ofstream(startDir / "output" / "orvante2008image.png") << "an earlier graph";
  try {
    CreateGraph(startDir, "c.xls", "r.xls", 30, 3, 2, 0);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("orvante2008image.png"), std::string::npos) << text;
    EXPECT_NE(text.find("unknown terminal type"), std::string::npos) << text;
  }
  EXPECT_FALSE(std::filesystem::exists(startDir / "output" / "orvante2008image.png"));
  EXPECT_NE(ReadFile(startDir / "output" / "output.gnuplot").find("\"element-30-hydsed.xls\""),
            std::string::npos);
}

// The window output starts the plotter and returns while its window is still open (here: a
// plotter that waits until the test lets it end).
TEST(CreateGraph, WindowOutputDoesNotWaitForThePlotter) {
  TempDir dir;
  const std::filesystem::path release = dir / "release";
  const std::filesystem::path ended = dir / "ended";
  const std::filesystem::path startDir = FakePlotterInstallation(
      dir, "while [ ! -e '" + release.string() + "' ]; do sleep 0.05; done\ntouch '" +
               ended.string() + "'\n");

  EXPECT_EQ(CreateGraph(startDir, "c.xls", "r.xls", 2, 3, 0, 0, "wxt"), "");

  EXPECT_FALSE(std::filesystem::exists(ended));
  EXPECT_NE(ReadFile(startDir / "output" / "output.gnuplot").find("set terminal wxt font"),
            std::string::npos);
  std::ofstream(release) << "";
  for (int i = 0; i < 200 && !std::filesystem::exists(ended); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(ended));
}

}  // namespace
}  // namespace orvante
