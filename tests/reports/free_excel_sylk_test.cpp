// The SYLK writer: text preparation and appearance pieces against hand-written values, whole
// files byte for byte against hand-reviewed expected files (tests/fixtures/reports), numbers
// read back to the same double, and the failures with their texts and the files they leave.
#include "reports/free_excel_sylk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

namespace orvante {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF pairs as they are on disk. A file that cannot be opened yields an
// empty string and no error, so it shows up as a mismatch with the expected bytes.
std::string ReadBytes(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Fixture(const char* name) {
  return ReadBytes(fs::path(ORVANTE_FIXTURES) / "reports" / name);
}

// The expected file of a writer with no cells: header block, default font, options, "E".
const std::string& EmptyFile() {
  // Read once, on first use; the static keeps the string alive, so the returned reference stays
  // valid in later calls.
  static const std::string bytes = Fixture("sylk_empty.slk");
  return bytes;
}

// Runs body and returns the writer failure it raises (fails the test when it raises none).
template <class Body>
EFreeExcelError CaughtFailure(Body body) {
  // Only EFreeExcelError is handled here; an exception of another type passes through and fails
  // the test by itself.
  try {
    body();
  } catch (const EFreeExcelError& failure) {
    return failure;
  }
  // ADD_FAILURE records the failure but lets the function go on, so a value must still be
  // returned. The one below is a filler: a test that expects cantclose would pass that single
  // check, yet is already marked as failed.
  ADD_FAILURE() << "no EFreeExcelError raised";
  return EFreeExcelError(TFreeExcelFailure::cantclose, "");
}

TEST(FreeExcelSylkText, PreparesTextForACellLine) {
  // A break becomes ESC, space, colon, which keeps the text on one record line; every semicolon is
  // doubled, so ";;" turns into ";;;;". Blanks, tabs and breaks at the end are stripped together,
  // whatever their order, while blanks in front and tabs inside stay.
  const struct {
    const char* text;
    const char* prepared;
  } cases[] = {
      {"Element No", "Element No"},
      {"a;b;;c", "a;;b;;;;c"},
      {"two\r\nlines", "two\x1B :lines"},
      {"ends in a break\r\n", "ends in a break"},
      {"trailing   ", "trailing"},
      {"  leading kept", "  leading kept"},
      {"blanks before the break  \r\n  \r\n \t", "blanks before the break"},
      {"tab\tinside", "tab\tinside"},
      {"\"quotes\" stay", "\"quotes\" stay"},
      {"\r\n", ""},
      {"", ""},
      // A lone LF or CR would otherwise end the cell line in the middle of the text.
      {"lone\nLF", "lone\x1B :LF"},
      {"lone\rCR", "lone\x1B :CR"},
      {"UTF-8 \xC2\xB5m", "UTF-8 \xC2\xB5m"},
  };
  for (const auto& c : cases) EXPECT_EQ(sylk::PrepareText(c.text), c.prepared) << c.text;
}

TEST(FreeExcelSylkAppearance, FontEntryCellFormatAndStyle) {
  // M is twenty times the point size: 10 gives M200, 12 gives M240. The L number does not follow
  // the colour by a fixed offset: colour 4 gives L9, 0 gives L11 and 44 gives L10. Borders or
  // shading alone add an S with no style letter behind it.
  const struct {
    int face, size, style, borders;
    bool shading;
    int colour;
    const char* entry;
  } fonts[] = {
      {1, 10, 0, 0, false, 4, "P;ECourier New CE;M200;L9"},  // the writer's default
      {7, 12, 1, 0, false, 4, "P;EArial;M240;SB;L9"},
      {0, 8, 15, 0, false, 0, "P;ECourier;M160;SSBIU;L11"},  // order: S B I U
      {33, 10, 0, 1, false, 44, "P;ELucida Calligraphy;M200;S;L10"},
      {6, 10, 0, 0, true, 9, "P;ETimes New Roman CE;M200;S;L46"},
  };
  for (const auto& f : fonts) {
    EXPECT_EQ(sylk::FontEntry(f.face, f.size, f.style, f.borders, f.shading, f.colour), f.entry);
  }
  // The table above accepts face 33 and colour 44; one step beyond either, or a negative face,
  // must raise.
  EXPECT_THROW(sylk::FontEntry(34, 10, 0, 0, false, 4), ERangeError);
  EXPECT_THROW(sylk::FontEntry(-1, 10, 0, 0, false, 4), ERangeError);
  EXPECT_THROW(sylk::FontEntry(1, 10, 0, 0, false, 45), ERangeError);

  EXPECT_EQ(sylk::CellFormat(0), "FG0C;");
  EXPECT_EQ(sylk::CellFormat(1), "");
  EXPECT_EQ(sylk::CellFormat(2), "FG0R;");
  EXPECT_EQ(sylk::CellStyle(false, 0), "");
  EXPECT_EQ(sylk::CellStyle(true, 15), "SLRTB");
  // The borders are bits: 8 | 2 = 10 gives R and B, and 15 gives all four. The letters keep the
  // order L, R, T, B, with the S of the shading in front.
  EXPECT_EQ(sylk::CellStyle(false, 8 | 2), "RB");
}

// Each test works in its own scratch directory.
class FreeExcelSylkFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, the test name keeps the
    // tests of one process apart.
    dir = fs::temp_directory_path() /
          ("orvante_sylk_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same id would spoil the checks of the file
    // list.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The names left in the scratch directory.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    // Lists one level: a subdirectory counts as one name and its contents do not appear.
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    // The iteration order of a directory is unspecified; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
};

TEST_F(FreeExcelSylkFile, EmptyFileIsComplete) {
  const fs::path name = dir / "table.xls";
  TFreeExcelS writer(name);
  // The temporary file lies beside the final one, with the extension replaced.
  EXPECT_EQ(writer.TemporaryFileName(), dir / "table.$$$");
  writer.Close();
  const std::string bytes = ReadBytes(name);
  EXPECT_EQ(bytes, EmptyFile());
  // The header block is 972 bytes: 41 lines, the last of its four default fonts ends there,
  // and the font table starts right after it.
  const std::string header = bytes.substr(0, 972);
  EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 41);
  EXPECT_TRUE(header.starts_with("ID;PWXL;N;E\r\nP;PGeneral\r\n"));
  EXPECT_TRUE(header.ends_with("\r\nP;FArial CE;M200\r\n"));
  // With no cells, the rest is the one default font entry, three settings lines and the closing E.
  EXPECT_EQ(bytes.substr(972),
            "P;ECourier New CE;M200;L9\r\n"
            "F;P0;DG0G8;M255\r\nB;Y1;X1;D0 0 0 0\r\nO;D;V0;K47;G100 0.001\r\n"
            "E\r\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"table.xls"});
}

TEST_F(FreeExcelSylkFile, TextsAndNumbersByteForByte) {
  const fs::path name = dir / "table.xls";
  { std::ofstream(name) << "previous report"; }
  TFreeExcelS writer(name);
  writer.WriteText(1, 1, "Element No");
  writer.WriteText(1, 2, "Width (m)   ");
  writer.WriteText(1, 3, "Type;kind");
  writer.WriteNumber(2, 1, 1.0);
  writer.WriteNumber(2, 2, 12.5);
  writer.WriteNumber(2, 3, 0.1);
  writer.WriteNumber(2, 4, -2.5e-7);
  writer.WriteNumber(2, 5, 1e20);
  writer.WriteNumber(2, 6, 1.0 / 3.0);
  // Both the text and the note contain a break inside, and the note a semicolon as well, so
  // characters with a meaning in the format occur in both arguments.
  writer.WriteText(3, 1, "two\r\nlines  \r\n", "note;one\r\ntwo");
  writer.WriteNumberFormatted(3, 2, 0.25, 16);  // format 16: "0.00E+00"
  writer.WriteText(2, 2, "overwritten");        // the same cell again: both records stay
  // Until the assembly only the temporary file holds the cells; the old report is untouched.
  EXPECT_EQ(ReadBytes(name), "previous report");
  EXPECT_TRUE(fs::exists(dir / "table.$$$"));
  // Close replaces the earlier report as a whole; a byte left over from it would break the
  // comparison below.
  writer.Close();
  EXPECT_EQ(ReadBytes(name), Fixture("sylk_texts_numbers.slk"));
  EXPECT_EQ(Files(), std::vector<std::string>{"table.xls"});
}

TEST_F(FreeExcelSylkFile, RowOrColumnBelowOneIsRefusedAndWritesNothing) {
  const fs::path name = dir / "table.xls";
  TFreeExcelS writer(name);
  // Rows and columns count from 1: a zero in either place or in both is refused, and so is a
  // negative row beside a valid column.
  const struct { int row, col; } addresses[] = {{0, 1}, {1, 0}, {0, 0}, {-3, 5}};
  for (const auto& a : addresses) {
    // One failure per write method. The last call passes NAN at a bad address and must still
    // report the address, so that check has to come before the one for a finite value.
    for (const auto& failure : {
             CaughtFailure([&] { writer.WriteText(a.row, a.col, "text"); }),
             CaughtFailure([&] { writer.WriteNumber(a.row, a.col, 1.5); }),
             CaughtFailure([&] { writer.WriteNumberFormatted(a.row, a.col, NAN, 2); }),
         }) {
      EXPECT_EQ(failure.Failure(), TFreeExcelFailure::nonullvalues);
      EXPECT_STREQ(failure.what(), "Hodnoty (X,Y) nesmějí dosáhnout hodnotu 0");
    }
  }
  // The refused calls leave the writer usable: Close succeeds, and the file equals that of a
  // writer without cells.
  writer.Close();
  EXPECT_EQ(ReadBytes(name), EmptyFile());
}

TEST_F(FreeExcelSylkFile, NumberThatIsNotFiniteIsRefusedAndWritesNothing) {
  const fs::path name = dir / "table.xls";
  TFreeExcelS writer(name);
  for (double value :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    // Row and column differ, so figures swapped in the message would show.
    const auto failure = CaughtFailure([&] { writer.WriteNumber(7, 3, value); });
    EXPECT_EQ(failure.Failure(), TFreeExcelFailure::cantwritedecimal);
    EXPECT_EQ(std::string(failure.what()),
              "Chyba zápisu číselné hodnoty do souboru " + (dir / "table.$$$").string() +
                  " na řádku 7 a sloupci 3 - chyba:\r\n"
                  "Invalid floating point operation: value is not finite");
  }
  writer.Close();
  EXPECT_EQ(ReadBytes(name), EmptyFile());
}

// A decimal separator of the user's locale must not reach the file.
struct CommaDecimalPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST_F(FreeExcelSylkFile, NumbersReadBackToTheSameDouble) {
  // Includes a negative zero, quotients without a finite decimal form, an 18-digit whole number,
  // the smallest subnormal and both ends of the range.
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           0.1,
                           0.1 + 0.2,
                           1.0 / 3.0,
                           -2.0 / 3.0,
                           3.141592653589793,
                           123456789012345678.0,
                           1e-300,
                           -1.2345678901234567e-5,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest()};
  const fs::path name = dir / "numbers.xls";
  // Installed before the writer is made, because a standard stream takes the global locale when it
  // is constructed. The locale owns the new facet and deletes it, so no delete is needed here.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
  {
    TFreeExcelS writer(name);
    int row = 1;
    // One value per row, so the cell lines can be matched to the list by position.
    for (double value : values) writer.WriteNumber(row++, 1, value);
    writer.Close();
  }
  // Restored before the file is read back, so the comma setting does not reach the streams below.
  std::locale::global(previous);

  std::istringstream file(ReadBytes(name));
  std::vector<double> readBack;
  for (std::string line; std::getline(file, line);) {
    if (!line.starts_with("C;Y")) continue;
    // getline removes the LF but not the CR; the end pointer below relies on the CR being there.
    ASSERT_TRUE(line.ends_with("\r"));
    const auto k = line.find(";K");
    ASSERT_NE(k, std::string::npos) << line;
    EXPECT_EQ(line.find(','), std::string::npos) << line;
    double value = 0;
    // For the line "C;Y1;X2;K2" with its CR the size is 11 and ";K" is at 7: first is at 9, the
    // digit, and last at 10, the CR, which stays outside the number.
    const char* first = line.data() + k + 2;
    const char* last = line.data() + line.size() - 1;
    // from_chars ignores the locale. Requiring ptr == last makes sure the whole text was used:
    // "0,1" would stop after the 0.
    const auto result = std::from_chars(first, last, value);
    ASSERT_TRUE(result.ec == std::errc() && result.ptr == last) << line;
    readBack.push_back(value);
  }
  // Must stop the test on a mismatch, as the loop indexes both lists with the same counter.
  ASSERT_EQ(readBack.size(), std::size(values));
  for (std::size_t i = 0; i < readBack.size(); ++i) {
    EXPECT_EQ(readBack[i], values[i]);  // exact: the same double
    // -0.0 == 0.0 is true, so the comparison above cannot tell the two zeros apart; the sign bit
    // does.
    EXPECT_EQ(std::signbit(readBack[i]), std::signbit(values[i])) << values[i];
  }
}

TEST_F(FreeExcelSylkFile, FontChangeAddsAFontEntryOnce) {
  const fs::path name = dir / "fonts.xls";
  TFreeExcelS writer(name);
  writer.SetFont(7, 12, 1);  // Arial 12 pt bold: a second entry, number 6
  writer.WriteText(1, 1, "bold");
  // Asking again for a font already in the table must find its entry, so no third one appears.
  writer.SetFont(1, 10, 0);  // back to the default entry, number 5
  writer.WriteNumber(1, 2, 2.0);
  writer.Close();
  // Both font entries stand ahead of the cells, although the second was set on a writer already
  // open. Numbering continues after the four header fonts, hence SM5 for the default and SM6 for
  // Arial. The B line stays at Y1;X1 even with a cell in column 2.
  EXPECT_EQ(ReadBytes(name).substr(972),
            "P;ECourier New CE;M200;L9\r\n"
            "P;EArial;M240;SB;L9\r\n"
            "F;P0;DG0G8;M255\r\nB;Y1;X1;D0 0 0 0\r\nO;D;V0;K47;G100 0.001\r\n"
            "F;P0;FG0R;SM6;Y1;X1 \r\nC;Y1;X1;K\"bold\"\r\n"
            "F;P0;FG0R;SM5;Y1;X2 \r\nC;Y1;X2;K2\r\n"
            "E\r\n");
}

TEST_F(FreeExcelSylkFile, TemporaryFileLeftFromBeforeIsReplaced) {
  { std::ofstream(dir / "table.$$$") << "stale cells from an interrupted report\r\n"; }
  // The old content has to be discarded, not appended to, or the stale line would end up in the
  // finished file.
  TFreeExcelS writer(dir / "table.xls");
  writer.Close();
  EXPECT_EQ(ReadBytes(dir / "table.xls"), EmptyFile());
}

TEST_F(FreeExcelSylkFile, WriterDroppedWithoutCloseLeavesNothingBehind) {
  const fs::path name = dir / "table.xls";
  { std::ofstream(name) << "previous report"; }
  {
    // Leaving the scope without Close must delete the temporary file and leave the final name
    // untouched.
    TFreeExcelS writer(name);
    writer.WriteText(1, 1, "never assembled");
  }
  EXPECT_EQ(ReadBytes(name), "previous report");
  EXPECT_EQ(Files(), std::vector<std::string>{"table.xls"});
}

TEST_F(FreeExcelSylkFile, CreateFailureNamesTheTemporaryFileAndTheCause) {
  const fs::path name = dir / "missing" / "table.xls";
  // The constructor does not create missing directories, so opening the temporary file fails at
  // once.
  const auto failure = CaughtFailure([&] { TFreeExcelS writer(name); });
  EXPECT_EQ(failure.Failure(), TFreeExcelFailure::cantcreate);
  EXPECT_EQ(std::string(failure.what()), "Soubor \"" + (dir / "missing" / "table.$$$").string() +
                                             "\" nelze vytvořit - chyba:\r\n"
                                             "No such file or directory");
  EXPECT_TRUE(Files().empty());
}

TEST_F(FreeExcelSylkFile, HeaderWriteFailureNamesTheTemporaryFileAndTheCause) {
  // The temporary file name leads to a device on which every write fails with "disk full".
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_symlink("/dev/full", dir / "table.$$$");
  // The constructor itself has to raise, so the header must reach the device before it returns; an
  // error held back in a buffer would surface only later.
  const auto failure = CaughtFailure([&] { TFreeExcelS writer(dir / "table.xls"); });
  EXPECT_EQ(failure.Failure(), TFreeExcelFailure::cantwritebegin);
  EXPECT_EQ(std::string(failure.what()), "Nelze zapsat počáteční hodnoty do souboru \"" +
                                             (dir / "table.$$$").string() +
                                             "\" - chyba:\r\nNo space left on device");
  // The link is a directory entry too, so it must be gone as well.
  EXPECT_TRUE(Files().empty());
}

TEST_F(FreeExcelSylkFile, CloseFailureNamesTheFileLeavesNoScratchFiles) {
  // The final name is taken by a directory that holds a file: the rename must fail.
  const fs::path name = dir / "table.xls";
  fs::create_directory(name);
  { std::ofstream(name / "keep.txt") << "kept"; }
  TFreeExcelS writer(name);
  writer.WriteNumber(1, 1, 4.0);
  const auto failure = CaughtFailure([&] { writer.Close(); });
  EXPECT_EQ(failure.Failure(), TFreeExcelFailure::cantclose);
  // This message names the final file, not the temporary one. Its start is compared exactly, the
  // system's cause only for being present.
  const std::string prefix = "Soubor \"" + name.string() + "\" nelze uzavřít - chyba:\r\n";
  EXPECT_TRUE(std::string(failure.what()).starts_with(prefix)) << failure.what();
  EXPECT_GT(std::string(failure.what()).size(), prefix.size());  // the cause follows
  // The one name left is the directory itself; the temporary file is removed although Close
  // failed.
  EXPECT_EQ(Files(), std::vector<std::string>{"table.xls"});
  EXPECT_EQ(ReadBytes(name / "keep.txt"), "kept");
}

TEST_F(FreeExcelSylkFile, NothingCanBeWrittenAfterClose) {
  TFreeExcelS writer(dir / "table.xls");
  writer.Close();
  // The failure kind is that of the method called. The message still names the temporary file,
  // which no longer exists by now, and the double blank in it is part of the text.
  const auto text = CaughtFailure([&] { writer.WriteText(2, 3, "late"); });
  EXPECT_EQ(text.Failure(), TFreeExcelFailure::cantwritestring);
  EXPECT_EQ(std::string(text.what()), "Chyba zápisu  textové hodnoty do souboru " +
                                          (dir / "table.$$$").string() +
                                          " na řádku 2 a sloupci 3 - chyba:\r\n"
                                          "the file is already closed");
  EXPECT_EQ(CaughtFailure([&] { writer.WriteNumber(2, 3, 1.0); }).Failure(),
            TFreeExcelFailure::cantwritedecimal);
  // A second Close is not silently ignored: it raises, and the finished file stays as the first
  // one left it.
  EXPECT_EQ(CaughtFailure([&] { writer.Close(); }).Failure(), TFreeExcelFailure::cantclose);
  EXPECT_EQ(ReadBytes(dir / "table.xls"), EmptyFile());
}

}  // namespace
}  // namespace orvante
