// The table report: the SYLK cells and the CSV fields of a two-plane run against the run's own
// records, rows in the element order with the type words, an empty catchment, CSV quoting, and
// the spreadsheet read by a real spreadsheet program (LibreOffice, headless) giving back the
// values written.
#include "reports/table_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "reports/report_files.h"
#include "reports/report_fixture.h"

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::MakeCatchment;
using testing::MakeElement;
using testing::MakeEvent;
using testing::ReadFile;
using testing::ReportTest;

// A cell as it reads back: text or number.
struct Cell {
  bool IsText = false;
  std::string Text;
  double Number = 0.0;
  bool operator==(const Cell&) const = default;
};
using Sheet = std::map<std::pair<int, int>, Cell>;  // (row, column) -> cell

Cell NumberCell(const std::string& text) {
  std::size_t used = 0;
  const double value = std::stod(text, &used);
  EXPECT_EQ(used, text.size()) << "not a number: " << text;
  return {false, "", value};
}

// The cells of a SYLK file, and the (row, column) of its cell records in file order.
Sheet ReadSylk(const fs::path& name, std::vector<std::pair<int, int>>* order = nullptr) {
  Sheet sheet;
  std::istringstream in(ReadFile(name));
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("C;Y")) continue;
    EXPECT_TRUE(line.ends_with("\r")) << line;
    line.pop_back();
    int row = 0, col = 0, used = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "C;Y%d;X%d;K%n", &row, &col, &used), 2) << line;
    const std::string value = line.substr(static_cast<std::size_t>(used));
    sheet[{row, col}] = value.starts_with('"') ? Cell{true, value.substr(1, value.size() - 2), 0.0}
                                               : NumberCell(value);
    if (order) order->emplace_back(row, col);
  }
  return sheet;
}

// The fields of a CSV text (RFC 4180: quoted fields may hold commas, quotes and line breaks).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string& field = rows.back().back();
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      rows.emplace_back(1);
    } else {
      field += c;
    }
  }
  if (rows.back() == std::vector<std::string>(1)) rows.pop_back();
  return rows;
}

// The cells of a CSV file: empty fields are no cells; a field that reads whole as a number is a
// number, anything else a text.
Sheet ReadCsv(const fs::path& name) {
  Sheet sheet;
  const auto rows = ParseCsv(ReadFile(name));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& field = rows[r][c];
      if (field.empty()) continue;
      char* end = nullptr;
      const double value = std::strtod(field.c_str(), &end);
      sheet[{static_cast<int>(r) + 1, static_cast<int>(c) + 1}] =
          *end == '\0' ? Cell{false, "", value} : Cell{true, field, 0.0};
    }
  }
  return sheet;
}

// The cells of a sheet below its header row.
Sheet Body(Sheet sheet) {
  std::erase_if(sheet, [](const auto& cell) { return cell.first.first == 1; });
  return sheet;
}

TEST_F(ReportTest, TableReportCellsOfATwoPlaneRun) {
  const TRunResult& s = RunTwoPlanes();
  WriteTableReport(dir / TableReportFileName, s);
  std::vector<std::pair<int, int>> order;
  const Sheet sheet = ReadSylk(dir / TableReportFileName, &order);

  // Row 1 holds the 53 header texts, then one row per element, each cell once, row by row.
  ASSERT_EQ(order.size(), 3u * 53u);
  for (std::size_t k = 0; k < order.size(); ++k) {
    EXPECT_EQ(order[k], std::make_pair(static_cast<int>(k / 53) + 1, static_cast<int>(k % 53) + 1));
  }
  for (int col = 1; col <= 53; ++col) {
    EXPECT_EQ(sheet.at({1, col}), (Cell{true, std::string(TableHeaders()[col - 1]), 0.0}));
  }
  EXPECT_EQ(sheet.at({1, 1}).Text, "Element No");
  EXPECT_EQ(sheet.at({1, 22}).Text, "Number of depressions");
  EXPECT_EQ(sheet.at({1, 47}).Text, "Time to runoff (min)");
  EXPECT_EQ(sheet.at({1, 52}).Text, "Time to peak ssediment discharge (min)");
  EXPECT_EQ(sheet.at({1, 53}).Text, "Peak sediment discharge (Kg/min)");

  // Element values as the run left them, read back to the same double.
  for (int i = 0; i < 2; ++i) {
    const TElement& e = s.Catchment.Arr_elements[i];
    const TElementSummary& m = s.Elements[i].Summary;
    const int row = i + 2;
    auto number = [&](int col) { return sheet.at({row, col}).Number; };
    EXPECT_EQ(number(1), e.ElementNo);
    EXPECT_EQ(sheet.at({row, 2}), (Cell{true, "Plane", 0.0}));
    EXPECT_EQ(number(3), e.Width);
    EXPECT_EQ(number(8), e.SatConductivity);
    EXPECT_EQ(number(13), e.D50);
    EXPECT_EQ(number(21), e.RockEmbeddedCode);
    EXPECT_EQ(number(22), e.RillCount);
    EXPECT_EQ(number(29), e.RecessionFactor);
    EXPECT_EQ(number(37), e.LeafShape);
    EXPECT_EQ(number(39), m.GrossRillErosion);
    EXPECT_EQ(number(40), m.AreaFactor * m.GrossRillErosion);
    EXPECT_EQ(number(44), m.AreaFactor * m.NetErosion);
    EXPECT_EQ(number(47), m.TimeToRunoff);
    EXPECT_EQ(number(51), m.TotalRunoffVolume);
    EXPECT_EQ(number(53), m.PeakSedimentDischarge);
  }
  // Plane 2 has no rills (one rill after the run) and no gross rill erosion of plane 1's.
  EXPECT_EQ(sheet.at({3, 22}).Number, 1.0);
  EXPECT_NE(sheet.at({2, 39}).Number, 0.0);
  EXPECT_EQ(sheet.at({3, 39}).Number, 0.0);
  EXPECT_EQ(sheet.at({2, 29}).Number, 0.01);  // 10 mm, held in metres by the run
}

TEST_F(ReportTest, CsvTableHoldsTheSameCells) {
  const TRunResult& s = RunTwoPlanes();
  WriteTableReport(dir / TableReportFileName, s);
  WriteTableReportCsv(dir / TableCsvFileName, s);
  const std::string text = ReadFile(dir / TableCsvFileName);
  const auto rows = ParseCsv(text);
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) EXPECT_EQ(row.size(), 53u);
  EXPECT_TRUE(text.starts_with("Element No,Type,Width (m),Length (m),Right-hand side slope,"));
  EXPECT_TRUE(text.find("\r\n2,Plane,10,20,0,0,0,10,100,0.45,0.2,0.4,50,2.65,1.2,1.5,0.5,2,") !=
              std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 3);
  EXPECT_EQ(Body(ReadCsv(dir / TableCsvFileName)), Body(ReadSylk(dir / TableReportFileName)));
  for (int col = 1; col <= 53; ++col) {
    EXPECT_EQ(rows[0][col - 1], TableCsvHeaders()[col - 1]) << col;
  }
}

// The CSV's headers name the units its values are in (the spreadsheet keeps its texts): the
// rilled plane holds a porosity of 0.45 (a fraction), a D50 of 50 micrometres, and a runoff
// volume that is the sum of its discharges [m^3/s] times the step [s].
TEST_F(ReportTest, CsvHeadersNameTheUnitsOfTheirValues) {
  const TRunResult& s = RunTwoPlanes();
  WriteTableReportCsv(dir / TableCsvFileName, s);
  const auto rows = ParseCsv(ReadFile(dir / TableCsvFileName));
  auto valueUnder = [&rows](std::string_view header) {
    const auto column = std::find(rows[0].begin(), rows[0].end(), header);
    EXPECT_NE(column, rows[0].end()) << header;
    return column == rows[0].end() ? NAN : std::stod(rows[1][column - rows[0].begin()]);
  };
  double volume = 0.0;  // [m^3]
  for (const TStepRow& row : s.Elements.front().Rows) {
    volume += s.Catchment.TCatchmentRec.TimeStep * 60.0 * row.Discharge;
  }
  ASSERT_GT(volume, 0.0);
  EXPECT_NEAR(valueUnder("Total Runoff Volume (m^3)"), volume, 1e-9 * volume);
  EXPECT_EQ(valueUnder("Porosity (fraction)"), 0.45);
  EXPECT_EQ(valueUnder("D50 (\u00b5m)"), 50.0);
  EXPECT_EQ(valueUnder("Recession factor RECS (m)"), 0.01);
  EXPECT_EQ(TableHeaders()[9], "Porosity (%)");
  EXPECT_EQ(TableHeaders()[50], "Total Runoff Volume (mm)");
}

TEST_F(ReportTest, RowsFollowTheElementOrderWithTheirTypeWords) {
  TElement channel = MakeElement(9, TElementKind::Channel, 40, 0);
  TElement thalweg = MakeElement(3, TElementKind::Thalweg, 10, 2);
  TElement unknown = MakeElement(5, static_cast<TElementKind>(7), 10, 2);
  auto catchment = MakeCatchment(10, 1, {channel, thalweg, unknown});
  TRunResult& s = Unrun(*catchment);
  s.Elements[1].Summary.PeakFlowRate = 12.25;
  WriteTableReport(dir / TableReportFileName, s);
  WriteTableReportCsv(dir / TableCsvFileName, s);
  const Sheet sheet = ReadSylk(dir / TableReportFileName);
  EXPECT_EQ(sheet.at({2, 1}).Number, 9.0);
  EXPECT_EQ(sheet.at({2, 2}).Text, "Channel");
  EXPECT_EQ(sheet.at({3, 1}).Number, 3.0);
  EXPECT_EQ(sheet.at({3, 2}).Text, "Thalweg");
  EXPECT_EQ(sheet.at({3, 50}).Number, 12.25);
  // A kind without a type word leaves column 2 empty.
  EXPECT_EQ(sheet.count({4, 2}), 0u);
  EXPECT_EQ(sheet.at({4, 3}).Number, 2.0);
  EXPECT_EQ(Body(ReadCsv(dir / TableCsvFileName)), Body(sheet));
  EXPECT_TRUE(ReadFile(dir / TableCsvFileName).find("\r\n5,,2,10,") != std::string::npos);
}

TEST_F(ReportTest, CatchmentWithoutElementsGivesTheHeaderRowOnly) {
  auto catchment = MakeCatchment(10, 1, {});
  TRunResult& s = Unrun(*catchment);
  WriteTableReport(dir / TableReportFileName, s);
  WriteTableReportCsv(dir / TableCsvFileName, s);
  const Sheet sheet = ReadSylk(dir / TableReportFileName);
  EXPECT_EQ(sheet.size(), 53u);
  EXPECT_EQ(sheet.rbegin()->first, std::make_pair(1, 53));
  EXPECT_EQ(ParseCsv(ReadFile(dir / TableCsvFileName)).size(), 1u);
  EXPECT_EQ(Body(ReadCsv(dir / TableCsvFileName)), Body(sheet));
}

TEST_F(ReportTest, TableValueThatIsNotANumberWritesNoFile) {
  auto catchment = MakeCatchment(10, 1, {MakeElement(1, TElementKind::Plane, 10, 2)});
  TRunResult& s = Unrun(*catchment);
  s.Elements[0].Summary.NetErosion = INFINITY;
  EXPECT_THROW(WriteTableReport(dir / TableReportFileName, s), EInOutError);
  try {
    WriteTableReportCsv(dir / TableCsvFileName, s);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_TRUE(std::string(error.what())
                    .starts_with("Cannot write " + (dir / TableCsvFileName).string() + ": "));
  }
  EXPECT_TRUE(fs::is_empty(dir.path())) << "a file was left";
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Width (m)", "Width (m)"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"cañada", "cañada"},  // UTF-8 passes as it is
      {" padded ", "\" padded \""},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

// The first program of that name on the PATH, or empty.
fs::path FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');) {
    const fs::path candidate = fs::path(d) / program;
    if (!d.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

TEST_F(ReportTest, LibreOfficeReadsTheTableReportBack) {
  const fs::path soffice = FindOnPath("soffice");
  if (soffice.empty()) {
    GTEST_SKIP() << "soffice (LibreOffice, Debian package libreoffice-calc-nogui) is not on the "
                    "PATH: the spreadsheet round trip is not tested";
  }
  const TRunResult& s = RunTwoPlanes();
  WriteTableReport(dir / TableReportFileName, s);
  const Sheet written = ReadSylk(dir / TableReportFileName);

  // A private profile, so that the conversion works for any user (root in CI) and alongside a
  // running LibreOffice. CSV export with full precision ("save cell contents as shown" off).
  const fs::path converted = dir / "converted";
  const std::string command =
      "'" + soffice.string() + "' -env:UserInstallation=file://" + (dir / "profile").string() +
      " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
      "false,false,false' --outdir '" +
      converted.string() + "' '" + (dir / TableReportFileName).string() + "' > '" +
      (dir / "soffice.txt").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir / "soffice.txt");
  const fs::path csv = converted / "Orvante2010_static_output_table.csv";
  ASSERT_TRUE(fs::exists(csv)) << ReadFile(dir / "soffice.txt");
  const Sheet read = ReadCsv(csv);

  ASSERT_EQ(read.size(), written.size());
  for (const auto& [address, cell] : written) {
    const auto found = read.find(address);
    ASSERT_NE(found, read.end()) << "row " << address.first << " column " << address.second;
    const Cell& back = found->second;
    ASSERT_EQ(back.IsText, cell.IsText) << "row " << address.first << " col " << address.second;
    if (cell.IsText) {
      EXPECT_EQ(back.Text, cell.Text);
    } else {
      // LibreOffice writes 15 significant digits: 1e-12 relative covers them.
      EXPECT_NEAR(back.Number, cell.Number, 1e-12 * std::abs(cell.Number))
          << "row " << address.first << " column " << address.second;
    }
  }
}

}  // namespace
}  // namespace orvante
