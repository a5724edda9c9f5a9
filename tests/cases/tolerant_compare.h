// Comparison of a run's output files with their expected copies, tolerant in the numbers only.
// A line is split into numbers and the text between them. The text must be the same (a run of
// spaces matches any run of spaces, so that a column padded to a fixed width may shift); each
// number must agree with its expected value within an absolute plus a relative tolerance:
//   |actual - expected| <= absolute + relative * max(|actual|, |expected|).
// The tolerances can differ per file and per number position on the line (the n-th number of
// a line is its column n; in a tab-separated hydrograph row that is the spreadsheet column).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvante::corpus {

struct TTolerance {
  double Absolute = 0.0;
  double Relative = 0.0;
};

// A tolerance for the numbers in column Column (1-based, 0: every column) of the files whose
// name matches FilePattern (shell wildcards, "*" for every file).
struct TColumnTolerance {
  std::string FilePattern = "*";
  int Column = 0;
  TTolerance Tolerance;
};

// A text that marks the lines of the files matching FilePattern whose value depends on the
// machine or the checkout (a path, the program's commit): such a line agrees with any line
// that holds the same text.
struct TMaskedLine {
  std::string FilePattern = "*";
  std::string Text;
};

// The tolerances of a case: the last matching rule wins, so specific rules follow general ones.
// And its masked lines.
class TToleranceTable {
 public:
  void Add(const TColumnTolerance& rule) { rules_.push_back(rule); }
  void Mask(const TMaskedLine& mask) { masks_.push_back(mask); }
  // The tolerance for column (1-based) of the file named fileName.
  TTolerance For(const std::string& fileName, int column) const;
  // The masking text of the expected line of file fileName, or null when it is compared.
  const std::string* MaskOf(const std::string& fileName, std::string_view expectedLine) const;

 private:
  std::vector<TColumnTolerance> rules_;
  std::vector<TMaskedLine> masks_;
};

// One piece of a line: text, or a number with its value.
struct TToken {
  bool IsNumber = false;
  std::string Text;
  double Value = 0.0;
};

// Splits a line into numbers and text. A number starts with a digit, a point followed by a
// digit, or a sign followed by either, and is not glued to a preceding letter, digit,
// underscore or point ("X1" and "kp1" stay text; in "element-3" the number is 3, unsigned).
// The one exception is the value of a SYLK cell record: in "C;Y2;X41;K914.38" the number is
// 914.38 (Y2 and X41 stay text).
std::vector<TToken> SplitNumbers(std::string_view line);

// Compares one line; returns an empty string when it agrees, otherwise what differs. A masked
// expected line agrees with an actual line that holds its masking text.
std::string CompareLine(std::string_view expected, std::string_view actual,
                        const std::string& fileName, const TToleranceTable& tolerances);

// Compares two files line by line (line ends are part of the text, so CR LF must stay CR LF).
// Returns the differences found, at most maxReports of them, each "file:line: what".
std::vector<std::string> CompareFiles(const std::filesystem::path& expected,
                                      const std::filesystem::path& actual,
                                      const TToleranceTable& tolerances, int maxReports = 10);

}  // namespace orvante::corpus
