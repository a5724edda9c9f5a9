/*
 * Judges an output file against its expected copy, strict about words and lenient about numbers.
 * CompareFiles pairs the lines of both files by position and hands each pair to CompareLine, which
 * settles identical and masked lines first and cuts the others into tokens with SplitNumbers. A
 * number's position on its line then selects the tolerance from the TToleranceTable. An empty
 * result means agreement at both levels; otherwise the differences come back as text for the
 * caller to print.
 */
#include "tolerant_compare.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvante::corpus {

namespace {

bool IsDigit(char c) {
  // The cast is needed because isdigit is undefined for negative values, which a plain char can
  // hold for bytes above 127.
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
// The point is included so that scanning does not restart inside a dotted string: "1.2.3" gives
// the number 1.2 and then the text ".3".
bool GluesToNumber(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

// True at the value of a SYLK cell record ("C;Y2;X41;K914.38"): its K field holds a number
// although a letter precedes it. The row and column fields (Y2, X41) stay text.
bool IsSylkCellValue(std::string_view line, std::size_t position) {
  return line.starts_with("C;") && position >= 2 && line[position - 1] == 'K' &&
         line[position - 2] == ';';
}

// Length of the number starting at position, or 0 when none starts there.
std::size_t NumberLength(std::string_view line, std::size_t position) {
  if (position > 0 && GluesToNumber(line[position - 1]) && !IsSylkCellValue(line, position)) {
    return 0;
  }
  std::size_t k = position;
  if (k < line.size() && (line[k] == '-' || line[k] == '+')) ++k;
  const std::size_t mantissa = k;
  while (k < line.size() && IsDigit(line[k])) ++k;
  // Tracks whether a digit was seen on either side of the point, so a lone sign or point is not a
  // number, while ".5" and "5." are.
  bool digits = k > mantissa;
  if (k < line.size() && line[k] == '.') {
    const std::size_t fraction = ++k;
    while (k < line.size() && IsDigit(line[k])) ++k;
    digits = digits || k > fraction;
  }
  if (!digits) return 0;
  if (k < line.size() && (line[k] == 'e' || line[k] == 'E')) {
    // The exponent is scanned with a separate index and accepted only once a digit follows: in
    // "3em" the number is just 3 and "em" stays text.
    std::size_t e = k + 1;
    if (e < line.size() && (line[e] == '-' || line[e] == '+')) ++e;
    if (e < line.size() && IsDigit(line[e])) {
      while (e < line.size() && IsDigit(line[e])) ++e;
      k = e;
    }
  }
  return k - position;
}

// The text with every run of spaces made one space.
std::string SqueezeSpaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  // Binary mode keeps a carriage return as part of the line on every platform, so a change of line
  // ends shows up as a difference.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Shorten(std::string_view text) {
  constexpr std::size_t limit = 160;
  std::string out(text.substr(0, limit));
  if (text.size() > limit) out += "...";
  for (char& c : out) {
    if (c == '\r') c = ' ';
  }
  return out;
}

}  // namespace

TTolerance TToleranceTable::For(const std::string& fileName, int column) const {
  // Without a matching rule both parts stay 0, and the values must be equal. The loop does not
  // stop at a match, which is what lets a later rule override an earlier one.
  TTolerance tolerance;
  for (const auto& rule : rules_) {
    if ((rule.Column == 0 || rule.Column == column) &&
        ::fnmatch(rule.FilePattern.c_str(), fileName.c_str(), 0) == 0) {
      tolerance = rule.Tolerance;
    }
  }
  return tolerance;
}

const std::string* TToleranceTable::MaskOf(const std::string& fileName,
                                           std::string_view expectedLine) const {
  for (const auto& mask : masks_) {
    if (expectedLine.find(mask.Text) != std::string_view::npos &&
        ::fnmatch(mask.FilePattern.c_str(), fileName.c_str(), 0) == 0) {
      // Points into masks_, so it must not be kept across a later call of Mask.
      return &mask.Text;
    }
  }
  return nullptr;
}

std::vector<TToken> SplitNumbers(std::string_view line) {
  std::vector<TToken> tokens;
  std::string text;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t length = NumberLength(line, i);
    if (length == 0) {
      text += line[i++];
      continue;
    }
    if (!text.empty()) tokens.push_back({false, std::move(text), 0.0});
    // A moved-from string has unspecified content, so it is cleared before the next piece of text
    // is collected.
    text.clear();
    // strtod needs a terminated string, which a piece of a string_view is not.
    const std::string number(line.substr(i, length));
    tokens.push_back({true, number, std::strtod(number.c_str(), nullptr)});
    i += length;
  }
  if (!text.empty()) tokens.push_back({false, std::move(text), 0.0});
  return tokens;
}

std::string CompareLine(std::string_view expected, std::string_view actual,
                        const std::string& fileName, const TToleranceTable& tolerances) {
  if (expected == actual) return {};
  const auto mismatch = [&](const std::string& what) {
    return what + "\n    expected: " + Shorten(expected) + "\n    actual:   " + Shorten(actual);
  };
  // A mask settles the line either way: the numbers and the remaining text are not looked at.
  if (const std::string* mask = tolerances.MaskOf(fileName, expected)) {
    if (actual.find(*mask) != std::string_view::npos) return {};
    return mismatch("a line with \"" + Shorten(*mask) + "\" was expected");
  }
  const auto want = SplitNumbers(expected);
  const auto got = SplitNumbers(actual);
  if (want.size() != got.size()) return mismatch("the line has another layout");
  int column = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    if (want[k].IsNumber != got[k].IsNumber) return mismatch("the line has another layout");
    if (!want[k].IsNumber) {
      if (SqueezeSpaces(want[k].Text) != SqueezeSpaces(got[k].Text)) {
        return mismatch("text \"" + Shorten(got[k].Text) + "\" where \"" + Shorten(want[k].Text) +
                        "\" was expected");
      }
      continue;
    }
    ++column;
    const TTolerance t = tolerances.For(fileName, column);
    const double a = want[k].Value;
    const double b = got[k].Value;
    // With absolute 0.1 and relative 0.01, the values 100 and 100.5 may differ by 0.1 + 0.01 *
    // 100.5 = 1.105.
    const double allowed = t.Absolute + t.Relative * std::max(std::fabs(a), std::fabs(b));
    // Written as a negated <= so that a NaN difference counts as a mismatch, for instance when
    // both numbers overflow to infinity.
    if (!(std::fabs(a - b) <= allowed)) {
      std::ostringstream what;
      what << "column " << column << ": " << got[k].Text << " where " << want[k].Text
           << " was expected (difference " << std::fabs(a - b) << ", allowed " << allowed << ")";
      return mismatch(what.str());
    }
  }
  return {};
}

std::vector<std::string> CompareFiles(const std::filesystem::path& expected,
                                      const std::filesystem::path& actual,
                                      const TToleranceTable& tolerances, int maxReports) {
  const std::string name = expected.filename().string();
  if (!std::filesystem::exists(actual)) return {name + ": not written by the run"};
  const auto want = ReadLines(expected);
  const auto got = ReadLines(actual);
  std::vector<std::string> reports;
  const std::size_t common = std::min(want.size(), got.size());
  // Lines are paired by number, so a single inserted line shifts every later pair; the limit keeps
  // such a case from flooding the report.
  for (std::size_t i = 0; i < common && static_cast<int>(reports.size()) < maxReports; ++i) {
    const std::string difference = CompareLine(want[i], got[i], name, tolerances);
    if (!difference.empty())
      reports.push_back(name + ":" + std::to_string(i + 1) + ": " + difference);
  }
  if (want.size() != got.size()) {
    reports.push_back(name + ": " + std::to_string(got.size()) + " lines where " +
                      std::to_string(want.size()) + " were expected");
  }
  return reports;
}

}  // namespace orvante::corpus
