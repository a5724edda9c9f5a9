// The static summary report: a two-plane run end to end byte for byte against a reviewed
// expected file (tests/fixtures/reports/static_report_two_planes.txt; set ORVANTE_REGENERATE=1
// to rewrite it after a reviewed change of the model), the blocks of a channel and a thalweg
// from results filled in by hand, and the failures, which leave no half-written file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "base/errors.h"
#include "reports/report_files.h"
#include "reports/report_fixture.h"

namespace orvante {
namespace {

using testing::MakeCatchment;
using testing::MakeElement;
using testing::MakeEvent;
using testing::ReadFile;
using testing::ReadLines;
using testing::ReportFixture;
using testing::ReportTest;

// The lines from the first one equal to first, count of them (fewer when the file ends).
std::vector<std::string> LinesFrom(const std::vector<std::string>& lines, const std::string& first,
                                   std::size_t count) {
  const auto at = std::find(lines.begin(), lines.end(), first);
  if (at == lines.end()) {
    ADD_FAILURE() << "no line \"" << first << "\"";
    return {};
  }
  const auto end = lines.end() - at > static_cast<std::ptrdiff_t>(count) ? at + count : lines.end();
  return {at, end};
}

TEST_F(ReportTest, StaticReportOfATwoPlaneRunByteForByte) {
  const TRunResult& s = RunTwoPlanes();
  WriteStaticReport(dir / StaticReportFileName, s);
  const std::string actual = ReadFile(dir / StaticReportFileName);
  const auto expectedPath = ReportFixture("static_report_two_planes.txt");
  if (std::getenv("ORVANTE_REGENERATE")) {
    std::ofstream(expectedPath, std::ios::binary) << actual;
  }
  EXPECT_EQ(actual, ReadFile(expectedPath)) << "actual report left in " << dir.path();

  // What the expected file shows, checked against the run's own records.
  const auto lines = ReadLines(dir / StaticReportFileName);
  // Code page 1252: n with tilde is one byte, and the underline counts characters.
  EXPECT_EQ(lines[3],
            "\tParcela Ca\xF1"
            "ada");
  EXPECT_EQ(lines[4], "\t" + std::string(14, '='));
  // The rilled plane: all three erosion lines and a table row per node, 5 m apart.
  const auto rilled = LinesFrom(lines, "\tPLANE 1, EROSION SUMMARY:", 24);
  ASSERT_EQ(rilled.size(), 24u);
  EXPECT_TRUE(rilled[2].starts_with("\t\xA0\xB7 Gross rill erosion         "));
  EXPECT_EQ(rilled[9], "\tPLANE 1, RILL DIMENSION SPATIAL SUMMARY ");
  EXPECT_EQ(rilled[15], "\t" + std::string(57, '_'));
  EXPECT_TRUE(rilled[16].starts_with("\t   0\t "));
  EXPECT_TRUE(rilled[22].starts_with("\t   30\t "));
  EXPECT_EQ(rilled[23], "\t" + std::string(57, '_'));
  // The plane without rills (one rill after the run's substitution) gets no table.
  const auto sheet = LinesFrom(lines, "\tPLANE 2, EROSION SUMMARY:", 9);
  ASSERT_EQ(sheet.size(), 9u);
  EXPECT_TRUE(sheet[2].starts_with("\t\xA0\xB7 Gross interril erosion     "));
  EXPECT_EQ(sheet[6], "");
  EXPECT_EQ(sheet[7], "\tThere are no rills on the element");
  EXPECT_EQ(s.Catchment.Arr_elements[1].RillCount, 1.0);
  // The global balance prints the run's water balance, F7.4.
  const TWaterBalance& wb = s.WaterBalance;
  const auto balance = LinesFrom(lines, "\tGLOBAL VOLUME WATER BALANCE", 18);
  ASSERT_EQ(balance.size(), 18u);
  EXPECT_EQ(balance[3], "\t\xA0\xB7TOTAL RAINFALL DEPTH                    = " +
                            FormatFixed(wb.TotalRainfallDepth, 7, 4) + "(mm)");
  EXPECT_EQ(balance[5], "\t\xA0\xB7 STORAGE REMAINING ON ALL PLANES         = " +
                            FormatFixed(wb.PlaneStorage, 7, 4) + "\t(mm)");
  EXPECT_EQ(balance[10], "\t\xA0\xB7 TOTAL BASIN RUNOFF                      = " +
                             FormatFixed(wb.BasinRunoff, 7, 4) + "\t(mm)");
  EXPECT_EQ(balance[11],
            "\t" + std::string(44, ' ') + FormatFixed(wb.OutletVolume, 7, 4) + "\t(m3)");
  EXPECT_EQ(balance[14], "\t\xA0\xA0 *** GLOBAL VOL. ERROR  = " +
                             FormatFixed(wb.BalanceError, 7, 4) + " PERCENT ***");
  EXPECT_EQ(lines.back(), std::string(80, '='));
  EXPECT_TRUE(ReadFile(dir / StaticReportFileName).ends_with("\r\n"));
}

// A channel draining two planes and a thalweg whose rills were partly filled, with results
// filled in by hand; the catchment in seconds, without a name.
class HandFilledReport : public ReportTest {
 protected:
  void SetUp() override {
    TElement plane = MakeElement(1, TElementKind::Plane, 10, 5);
    TElement channel = MakeElement(3, TElementKind::Channel, 40, 0);
    channel.BottomWidth = 0.5;
    channel.SideSlope1 = 1.5;
    channel.SideSlope2 = 2.0;
    channel.RightPlane = 1;
    channel.LeftPlane = 2;
    TElement thalweg = MakeElement(4, TElementKind::Thalweg, 10, 2);
    auto catchment = MakeCatchment(10, 1, {plane, channel, thalweg}, 1);
    Unrun(*catchment);

    TElementSummary& c = result.Elements[1].Summary;
    c.UpperInflowVolume = 12.5;
    c.LateralInflowVolume = 3.25;
    c.TotalInflowVolume = 15.75;
    c.ChannelInfiltrationVolume = 0.4;
    c.OutflowVolume = 14.0;
    c.TotalOutflowVolume = 14.4;
    c.StorageVolume = 1.3;
    c.BalanceErrorPercent = 0.3;
    c.TimeToRunoff = 2.5;
    c.PeakSedimentDischarge = 1234567890.5;

    TNodeProfile& p = result.Elements[2].Profile;
    p.NN = 3;
    const double depth[] = {0.02, 0.015, 0.01}, width[] = {0.1, 0.12, 0.09};
    for (int j = 1; j <= 3; ++j) {
      p.RillDepthNode[j] = depth[j - 1];
      p.RillBottomWidth[j] = width[j - 1];
      p.InitialRillDepth[j] = 0.02;
      p.InitialRillWidth[j] = 0.1;
    }
  }
  std::vector<std::string> Report() {
    WriteStaticReport(dir / StaticReportFileName, result);
    return ReadLines(dir / StaticReportFileName);
  }
};

TEST_F(HandFilledReport, ChannelInputDataAndWaterBalance) {
  const auto lines = Report();
  EXPECT_EQ(lines[3], "\t");  // no name: a TAB, and a TAB without "=" under it
  EXPECT_EQ(lines[4], "\t");
  EXPECT_EQ(LinesFrom(lines, "CHANNEL 3, INPUT DATA" + std::string(40, '-'), 9),
            (std::vector<std::string>{
                "CHANNEL 3, INPUT DATA" + std::string(40, '-'), "", "Element geometry:",
                "   Length: 40.00 m", "   Bottom width    : 0.50 m", "   Right-hand slope: 1.50",
                "   Left-hand  slope: 2.00", "Contributing elements", "   Right hand plane:  1"}));
  EXPECT_EQ(LinesFrom(lines, "   Left hand plane:   2", 1).size(), 1u);
  // A plane without contributors has no such block.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Contributing elements"), 1);
  EXPECT_EQ(LinesFrom(lines, "\tWATER BALANCE AT THE END OF CHANNEL 3", 14),
            (std::vector<std::string>{
                "\tWATER BALANCE AT THE END OF CHANNEL 3", "",
                "\t\xB7 Upper inflow         = 12.50", "\t\xB7 Lateral inflow       = 3.25",
                "\t\xB7 Summary inflow       = 15.75 (based on Upper+Lateral inflow)",
                "\t\xB7 Infiltration outflow = 0.40", "\t\xB7 Channel outflow      = 14.00",
                "\t\xB7 Summary outflow      = 14.40", "\t\xB7 Storage              = 1.30",
                "\t\xB7 Error = 0.30", "", "\tCHANNEL 3, HYDROLOGY SUMMARY", "",
                "\t\xB7 Net rainfall =                    0.000 mm"}));
  // The channel has no erosion block. Times are in minutes whatever the time unit; a value
  // with more than 9 integer digits is written in exponent notation.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "\tCHANNEL 3, EROSION SUMMARY:"), 0);
  const auto hydrology = LinesFrom(lines, "\tCHANNEL 3, HYDROLOGY SUMMARY", 13);
  ASSERT_EQ(hydrology.size(), 13u);
  EXPECT_EQ(hydrology[3], "\t\xB7 Peak rainfall rate =              0.000 mm/h");
  EXPECT_EQ(hydrology[4], "\t\xB7 Time to runoff =                  2.500 min");
  EXPECT_EQ(hydrology[9], "\t\xB7 Time to peak sediment discharge = 0.000 min");
  EXPECT_EQ(hydrology[10], "\t\xB7 Peak sediment discharge =         1.23456789E9 kg/min");
  EXPECT_EQ(hydrology[12], std::string(120, '~'));
}

TEST_F(HandFilledReport, ThalwegGetsTheRillTableWithItsChanges) {
  const auto lines = Report();
  const auto thalweg = LinesFrom(lines, "\tTHALWEG 4, EROSION SUMMARY:", 20);
  ASSERT_EQ(thalweg.size(), 20u);
  EXPECT_EQ(
      std::vector<std::string>(thalweg.begin() + 8, thalweg.end()),
      (std::vector<std::string>{
          "\tTHALWEG 4, RILL DIMENSION SPATIAL SUMMARY ", "", "\t" + std::string(57, '_'),
          "\tDISTANCE    RILL      RILL       DEPTH      WIDTH ",
          "\tDOWNSLOPE   DEPTH     WIDTH      INCREASE   INCREASE",
          "\t   M         mm        mm          mm         mm    ", "\t" + std::string(57, '_'),
          // (j - 1) x 10 m / 2; depths and widths in mm; negative where filled.
          "\t   0\t 20\t100\t0\t0", "\t   5\t 15\t120\t-5\t20", "\t   10\t 10\t90\t-10\t-10",
          "\t" + std::string(57, '_'), ""}));
  // No rill width: the gross rill erosion line is left out.
  EXPECT_EQ(thalweg[2].rfind("\t\xA0\xB7 Gross interril erosion     0 kg\t0 t/ha", 0), 0u);
}

TEST_F(HandFilledReport, ThalwegWithoutSavedNodesGetsAnEmptyTable) {
  result.Elements[2].Profile.NN = 0;
  const auto lines = Report();
  const auto table = LinesFrom(lines, "\t   M         mm        mm          mm         mm    ", 3);
  EXPECT_EQ(table,
            (std::vector<std::string>{"\t   M         mm        mm          mm         mm    ",
                                      "\t" + std::string(57, '_'), "\t" + std::string(57, '_')}));
}

TEST_F(ReportTest, NameInCodePage1252AndKindWithoutAWord) {
  // A channel, then an element of no known kind: it gets no input-data title and no erosion or
  // balance block, and its results carry the previous element's word.
  TElement unknown = MakeElement(5, static_cast<TElementKind>(7), 10, 2);
  auto catchment = MakeCatchment(10, 1, {MakeElement(3, TElementKind::Channel, 40, 0), unknown});
  // Euro sign: byte 0x80; a character outside the code page: "?".
  catchment->TCatchmentRec.CatchmentName = "\u20AC \u6771";
  WriteStaticReport(dir / StaticReportFileName, Unrun(*catchment));
  const auto lines = ReadLines(dir / StaticReportFileName);
  EXPECT_EQ(lines[3], "\t\x80 ?");
  EXPECT_EQ(lines[4], "\t===");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.find("INPUT DATA") != std::string::npos;
                          }),
            1);
  const auto results = LinesFrom(lines, "\tCHANNEL 5, HYDROLOGY SUMMARY", 1);
  ASSERT_EQ(results.size(), 1u);
  const auto at = std::find(lines.begin(), lines.end(), results[0]);
  EXPECT_EQ(*(at - 2), std::string(120, '~'));  // right after the channel's summary
}

TEST_F(HandFilledReport, MissingDirectoryNamesTheFileAndTheCause) {
  try {
    WriteStaticReport(dir / "missing" / StaticReportFileName, result);
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write " +
                                             (dir / "missing" / StaticReportFileName).string() +
                                             ": No such file or directory");
  }
}

// Links planted under the report's name and under its scratch file's name are replaced, never
// written through: their targets stay as they were.
TEST_F(HandFilledReport, PlantedLinksAreReplacedNotFollowed) {
  namespace fs = std::filesystem;
  const fs::path report = dir / StaticReportFileName;
  for (const fs::path& planted : {report, fs::path(report.string() + ".part")}) {
    std::ofstream(dir / "target") << "kept";
    fs::remove(report);
    fs::create_symlink(dir / "target", planted);
    Report();
    EXPECT_EQ(ReadFile(dir / "target"), "kept") << planted;
    EXPECT_FALSE(fs::is_symlink(report)) << planted;
    EXPECT_FALSE(fs::exists(fs::symlink_status(report.string() + ".part"))) << planted;
    EXPECT_FALSE(ReadFile(report).empty()) << planted;
  }
}

TEST_F(HandFilledReport, ValueThatIsNotANumberLeavesThePreviousReport) {
  Report();
  const std::string previous = ReadFile(dir / StaticReportFileName);
  result.Elements[0].Summary.NetRainfall = std::nan("");
  try {
    WriteStaticReport(dir / StaticReportFileName, result);
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_TRUE(std::string(error.what())
                    .starts_with("Cannot write " + (dir / StaticReportFileName).string() + ": "))
        << error.what();
  }
  EXPECT_EQ(ReadFile(dir / StaticReportFileName), previous);
  EXPECT_FALSE(std::filesystem::exists(dir / (std::string(StaticReportFileName) + ".part")));
}

TEST_F(HandFilledReport, RenameFailureLeavesNoScratchFile) {
  // A directory in the place of the report cannot be replaced by a file.
  std::filesystem::create_directory(dir / StaticReportFileName);
  EXPECT_THROW(WriteStaticReport(dir / StaticReportFileName, result), EInOutError);
  EXPECT_TRUE(std::filesystem::is_directory(dir / StaticReportFileName));
  EXPECT_FALSE(std::filesystem::exists(dir / (std::string(StaticReportFileName) + ".part")));
}

}  // namespace
}  // namespace orvante
