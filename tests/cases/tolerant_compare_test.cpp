// The comparator of the regression corpus: numbers within tolerance pass, a changed number, a
// changed word or a lost line fails, and per-column tolerances apply to their column only.
#include "tolerant_compare.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orvante::corpus {
namespace {

TToleranceTable Exact() {
  return {};
}

TToleranceTable LooseThirdColumn() {
  TToleranceTable table;
  table.Add({"*", 0, {1e-12, 1e-9}});
  table.Add({"element-*-hydsed.xls", 3, {0.01, 0.0}});
  table.Mask({"summary.json", "\"commit\""});
  return table;
}

TEST(SplitNumbers, SeparatesNumbersFromTheTextAroundThem) {
  const auto tokens = SplitNumbers("X(12) at -1.5E-002 kp1 element-3\t0.25");
  std::vector<std::string> numbers;
  for (const auto& t : tokens) {
    if (t.IsNumber) numbers.push_back(t.Text);
  }
  // "kp1" is glued to its letters; the minus of "element-3" follows a letter, so it is no sign.
  EXPECT_EQ(numbers, (std::vector<std::string>{"12", "-1.5E-002", "3", "0.25"}));
  EXPECT_DOUBLE_EQ(tokens[3].Value, -1.5e-2);
}

TEST(SplitNumbers, ReadsTheValueOfASylkCellAsANumber) {
  const auto tokens = SplitNumbers("C;Y2;X41;K914.384647983579\r");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].Text, "C;Y2;X41;K");
  EXPECT_TRUE(tokens[1].IsNumber);
  EXPECT_DOUBLE_EQ(tokens[1].Value, 914.384647983579);
  // Outside a cell record a number glued to a K stays text.
  for (const auto& t : SplitNumbers("P;PK1 F;K2")) EXPECT_FALSE(t.IsNumber) << t.Text;
}

struct TLineCase {
  const char* Expected;
  const char* Actual;
  const char* File;
  bool Agrees;
};

class CompareLineTable : public ::testing::TestWithParam<TLineCase> {};

TEST_P(CompareLineTable, JudgesTheLine) {
  const TLineCase& c = GetParam();
  EXPECT_EQ(CompareLine(c.Expected, c.Actual, c.File, LooseThirdColumn()).empty(), c.Agrees)
      << c.Expected << " | " << c.Actual;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareLineTable,
    ::testing::Values(
        TLineCase{"0.25\t6.00000000\t4.11134717", "0.25\t6.00000000\t4.11134717",
                  "element-1-hydsed.xls", true},
        // A changed last printed digit outside the loose column fails.
        TLineCase{"0.25\t6.00000000\t4.11134717", "0.25\t6.00000001\t4.11134717",
                  "element-1-hydsed.xls", false},
        // Column 3 of the hydrograph files allows 0.01.
        TLineCase{"0.25\t6.00000000\t4.11134717", "0.25\t6.00000000\t4.11934717",
                  "element-1-hydsed.xls", true},
        TLineCase{"0.25\t6.00000000\t4.11134717", "0.25\t6.00000000\t4.13134717",
                  "element-1-hydsed.xls", false},
        // ... but only in those files.
        TLineCase{"0.25\t6.00000000\t4.11134717", "0.25\t6.00000000\t4.11934717", "logfile.txt",
                  false},
        // The relative tolerance accepts a change in the fifteenth digit.
        TLineCase{"Q = 1.23456789012345E+003", "Q = 1.23456789012346E+003", "logfile.txt", true},
        TLineCase{"Q = 1.23456789012345E+003", "Q = 1.23456789012345E+004", "logfile.txt", false},
        // A number written another way is the same number.
        TLineCase{"depth 0.50 m", "depth 5.0E-1 m", "logfile.txt", true},
        // Padding may shift, words may not change.
        TLineCase{"Total:    9.5 mm", "Total:  9.5 mm", "logfile.txt", true},
        TLineCase{"ERROR in \"Plane(0)\" procedure", "ERROR in \"Plane(1)\" procedure",
                  "logfile.txt", false},
        TLineCase{"simulation terminated NORMALLY", "simulation terminated with ANOMALY",
                  "logfile.txt", false},
        TLineCase{"a 1 b", "a 1 b 2", "logfile.txt", false},
        // A masked line of summary.json agrees with any line that holds its text ...
        TLineCase{"    \"commit\": \"0798c15\"", "    \"commit\": \"ef76753-dirty\"",
                  "summary.json", true},
        // ... only with such a line, and only in the files of its pattern.
        TLineCase{"    \"commit\": \"0798c15\"", "    \"version\": \"0798c15\"", "summary.json",
                  false},
        TLineCase{"    \"commit\": \"0798c15\"", "    \"commit\": \"ef76753\"", "hydrographs.csv",
                  false},
        TLineCase{"line\r", "line", "logfile.txt", false}));

// The SYLK table's cells under the corpus's own tolerances (1e-15 absolute, 1e-12 relative).
class SylkCellTable : public ::testing::TestWithParam<TLineCase> {};

TEST_P(SylkCellTable, JudgesTheCellValueAsANumber) {
  const TLineCase& c = GetParam();
  TToleranceTable corpus;
  corpus.Add({"*", 0, {1e-15, 1e-12}});
  EXPECT_EQ(CompareLine(c.Expected, c.Actual, c.File, corpus).empty(), c.Agrees)
      << c.Expected << " | " << c.Actual;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SylkCellTable,
    ::testing::Values(
        // A change in the last digit of a full-precision value passes ...
        TLineCase{"C;Y2;X41;K914.384647983579\r", "C;Y2;X41;K914.3846479835791\r",
                  "Orvante2010_static_output_table.xls", true},
        TLineCase{"C;Y3;X45;K29.100000000000062\r", "C;Y3;X45;K29.10000000000006\r",
                  "Orvante2010_static_output_table.xls", true},
        // ... a real change of the value, another cell or a text cell's word fails.
        TLineCase{"C;Y2;X41;K914.384647983579\r", "C;Y2;X41;K914.384657983579\r",
                  "Orvante2010_static_output_table.xls", false},
        TLineCase{"C;Y2;X41;K914.384647983579\r", "C;Y2;X42;K914.384647983579\r",
                  "Orvante2010_static_output_table.xls", false},
        TLineCase{"C;Y2;X41;K0\r", "C;Y2;X41;K1E-10\r", "Orvante2010_static_output_table.xls",
                  false},
        TLineCase{"C;Y1;X2;K\"Type\"\r", "C;Y1;X2;K\"Kind\"\r",
                  "Orvante2010_static_output_table.xls", false}));

TEST(CompareFiles, ReportsTheLineOfAChangedNumberAndAMissingLine) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("orvante-compare-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "expected.txt") << "head\n1.0 2.0\n3.0 4.0\n";
  std::ofstream(dir / "same.txt") << "head\n1.0 2.0\n3.0 4.0\n";
  std::ofstream(dir / "changed.txt") << "head\n1.0 2.0\n3.0 4.5\n";
  std::ofstream(dir / "short.txt") << "head\n1.0 2.0\n";
  EXPECT_TRUE(CompareFiles(dir / "expected.txt", dir / "same.txt", Exact()).empty());
  const auto changed = CompareFiles(dir / "expected.txt", dir / "changed.txt", Exact());
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].rfind("expected.txt:3: column 2: 4.5 where 4.0 was expected", 0), 0u)
      << changed[0];
  const auto shorter = CompareFiles(dir / "expected.txt", dir / "short.txt", Exact());
  ASSERT_EQ(shorter.size(), 1u);
  EXPECT_EQ(shorter[0], "expected.txt: 2 lines where 3 were expected");
  EXPECT_EQ(CompareFiles(dir / "expected.txt", dir / "none.txt", Exact()).size(), 1u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvante::corpus
