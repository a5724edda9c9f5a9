// The catchment and rainfall readers. Layout of the catchment text: line 1 a title, line 2 the
// header (six reals, then TimeUnits, SedimentLevel, ErosionOption and InfiltrationModel written
// as integers), line 3 column titles, then one row of 47 values per element; the first empty
// line ends the table. The rainfall text has one (time, cumulative depth [mm]) pair per line.
// Tokens run on from line to line, so a row with a missing value takes its last value from the
// next line; anything after the last value a row needs is skipped.
#include "data/readers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/errors.h"
#include "base/float_errors.h"
#include "base/number_format.h"
#include "base/numeric.h"
#include "data/element_columns.h"
#include "data/text_tokens.h"

namespace orvante {

namespace {

constexpr int FirstElementLine = 4;       // after the title, header and column titles
constexpr int RainfallValuesPerLine = 2;  // time, cumulative depth

// The text ran out where a value was expected; the readers name the short row that caused it.
class EEndOfText : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

// The next token; running out of text is an error that says what was expected.
TToken RequireToken(TTextCursor& text, const std::string& what) {
  if (auto token = text.Next()) return *token;
  throw EEndOfText(text.Where(static_cast<int>(text.Lines().size())) + "the file ends where " +
                   what + " was expected");
}

// The error for a file that ended inside a table whose rows are lines firstLine..lastLine and
// need `needed` values each. A row with fewer values takes the rest from the next line, so the
// row to blame is the first line with fewer than `needed` values: the error names that line,
// the row (`rowName` and its number in the table) and its count of values, then why the file
// ended. Without such a line, the end of the file is the error.
EInOutError ShortRowError(const TTextCursor& text, int firstLine, int lastLine, int needed,
                          const std::string& rowName, const EEndOfText& end) {
  for (int line = firstLine; line <= lastLine; ++line) {
    const int count = text.TokenCount(line);
    if (count < needed) {
      return EInOutError(text.Where(line) + rowName + " " + std::to_string(line - firstLine + 1) +
                         " is short: it has " + std::to_string(count) + " value" +
                         (count == 1 ? "" : "s") + " where " + std::to_string(needed) +
                         " are needed, so the rows after it take their values from the next "
                         "lines (" +
                         end.what() + ")");
    }
  }
  return end;
}

// A real value and the token it was read from.
struct TRealToken {
  double Value;
  TToken Token;
};

TRealToken ReadRealToken(TTextCursor& text, const std::string& what) {
  const TToken token = RequireToken(text, what);
  const TParsedReal parsed = ParseRealToken(token.Text);
  switch (parsed.Status) {
    case TNumberStatus::Ok:
      return {parsed.Value, token};
    case TNumberStatus::NotFinite:
      throw EConvertError(text.Where(token.Line) + Quoted(token.Text) +
                          " is not a finite number (" + what + ")");
    default:
      throw EConvertError(text.Where(token.Line) + Quoted(token.Text) + " is not a number (" +
                          what + ")");
  }
}

double ReadReal(TTextCursor& text, const std::string& what) {
  return ReadRealToken(text, what).Value;
}

// An integer column of an element row: read as a real, rounded half to even.
std::int32_t ReadRoundedInteger(TTextCursor& text, const std::string& what, int& line) {
  const TRealToken read = ReadRealToken(text, what);
  line = read.Token.Line;
  if (!RoundFitsInt32(read.Value)) {
    throw ERangeError(text.Where(line) + Quoted(read.Token.Text) +
                      " does not fit in a 32-bit integer (" + what + ")");
  }
  return Round(read.Value);
}

// An integer of the header, which must be written without point or exponent.
std::int32_t ReadHeaderInteger(TTextCursor& text, const std::string& what) {
  const TToken token = RequireToken(text, what);
  const TParsedInteger parsed = ParseIntegerToken(token.Text);
  switch (parsed.Status) {
    case TNumberStatus::Ok:
      return parsed.Value;
    case TNumberStatus::OutOfRange:
      throw ERangeError(text.Where(token.Line) + Quoted(token.Text) +
                        " does not fit in a 32-bit integer (" + what + ")");
    default:
      throw EConvertError(text.Where(token.Line) + Quoted(token.Text) +
                          " is not an integer written without a decimal point (" + what + ")");
  }
}

void ReadHeader(TTextCursor& text, TCatchmentRec& header) {
  const auto value = [](int n, const char* field) {
    return "header value " + std::to_string(n) + ", " + field;
  };
  ReadReal(text, value(1, "not used"));
  header.OverlandFlowLength = ReadReal(text, value(2, "OverlandFlowLength"));
  header.SimulationTime = ReadReal(text, value(3, "SimulationTime"));
  header.AirTemperature = ReadReal(text, value(4, "AirTemperature"));
  header.TimeStep = ReadReal(text, value(5, "TimeStep"));
  ReadReal(text, value(6, "not used"));
  header.TimeUnits = ReadHeaderInteger(text, value(7, "TimeUnits"));
  header.SedimentLevel = ReadHeaderInteger(text, value(8, "SedimentLevel"));
  header.ErosionOption = ReadHeaderInteger(text, value(9, "ErosionOption"));
  header.InfiltrationModel = ReadHeaderInteger(text, value(10, "InfiltrationModel"));
}

// Reads the 47 values of element row `row` (1-based) into block. A kind code other than 1 or
// 2 keeps the block's kind, the previous row's; the first row must give one of them.
void ReadElementRow(TTextCursor& text, int row, TElement& block) {
  for (const TElementColumn& column : ElementColumns()) {
    const std::string what = "element row " + std::to_string(row) + ", column " +
                             std::to_string(column.Column) +
                             (*column.Field != '\0' ? std::string(", ") + column.Field : "");
    int line = 0;
    switch (column.Type) {
      case TColumnType::Real:
        block.*column.Real = ReadReal(text, what);
        break;
      case TColumnType::Integer:
        block.*column.Integer = ReadRoundedInteger(text, what, line);
        break;
      case TColumnType::Unused:
        ReadReal(text, what);
        break;
      case TColumnType::Kind: {
        const std::int32_t code = ReadRoundedInteger(text, what, line);
        if (code == 1) {
          block.ElementKind = TElementKind::Plane;
        } else if (code == 2) {
          block.ElementKind = TElementKind::Channel;
        } else if (row == 1) {
          throw ERangeError(text.Where(line) + "element kind " + std::to_string(code) +
                            " of the first element row is neither 1 (plane) nor 2 (channel) (" +
                            what + ")");
        }
        break;
      }
    }
  }
}

}  // namespace

double DerivedLengthWeight(double length) {
  return WithFloatChecks([length] {
    const long double x = length;
    return static_cast<double>(1.0L - 5.068L / (1.0L + std::exp((x + 355.08L) / 142.821L)));
  });
}

std::int32_t DerivedNodeCount(double length) {
  const long double nodes = WithFloatChecks([length] {
    const long double x = length;
    return 150.0L - 526.0L / (1.0L + std::exp((x + 7.0L) / 7.0L));
  });
  // Truncated in extended precision: rounding to double first would turn the values just below
  // 150 of elements from about 260 m to 313 m long into 150.
  return Trunc(static_cast<double>(std::trunc(nodes)));
}

void ReadCatchment(TCatchment& catchment, std::string_view path) {
  ReadCatchment(catchment, TTextCursor(path));
}

void ReadRainfall(TEvent& event, std::string_view path) {
  ReadRainfall(event, TTextCursor(path));
}

void ReadCatchment(TCatchment& catchment, TTextCursor text) {
  const int lineCount = CountLeadingLines(text.Lines());
  if (lineCount < 4) {
    throw EInOutError(text.Where(lineCount + 1) + "no element row: a catchment file needs a " +
                      "title line, a header line, a column-title line and at least one element " +
                      "row before its first empty line, and this one has " +
                      std::to_string(lineCount) + " non-empty line" + (lineCount == 1 ? "" : "s"));
  }
  text.NextLine();  // title
  ReadHeader(text, catchment.TCatchmentRec);
  text.NextLine();  // rest of the header line
  text.NextLine();  // column titles

  const int lastRow = lineCount - 4;  // row index of the last element row
  catchment.Arr_elements.Resize(std::max<long long>(catchment.Arr_elements.High(), lastRow));
  TElement block;
  for (int i = 0; i <= lastRow; ++i) {
    const int firstLine = text.CurrentLine();
    try {
      ReadElementRow(text, i + 1, block);
    } catch (const EEndOfText& end) {
      throw ShortRowError(text, FirstElementLine, lineCount,
                          static_cast<int>(ElementColumns().size()), "element row", end);
    }
    block.RainGauge = 1;
    block.RainFactor = 1.0;
    block.OutputFlags = 4;
    block.DetachmentExponent = 2.0;
    text.NextLine();
    TElement& element = catchment.Arr_elements[i];
    element = block;
    element.ElementNo = block.InputElementNo;
    catchment.StoredElementCount = i + 1;
    if (i == lastRow) catchment.TCatchmentRec.ElementCount = i + 1;
    try {
      element.LengthWeight = DerivedLengthWeight(element.Length);
      element.NodeCount = DerivedNodeCount(element.Length);
    } catch (const EMathError& error) {
      throw EOverflow(text.Where(firstLine) + "Length " + FormatRoundTrip(element.Length) +
                      " m of element row " + std::to_string(i + 1) +
                      " is too large for its derived node count and time weight (" + error.what() +
                      ")");
    }
  }
}

void ReadRainfall(TEvent& event, TTextCursor text) {
  const int lineCount = CountLeadingLines(text.Lines());
  if (lineCount == 0) {
    throw EInOutError(text.Where(1) +
                      "the rainfall file is empty: it needs at least one line of time and " +
                      "cumulative rainfall before its first empty line");
  }
  event.GaugeCount = 1;
  event.EventName = "Imported from Excel";
  event.SeriesCount = 0;
  // Rows 1..lineCount, and the row after the last breakpoint, which reads as 0.
  event.SizeRows(lineCount + 1);
  for (int k = 1; k <= lineCount; ++k) {
    const std::string row = "rainfall line " + std::to_string(k);
    double time = 0.0;
    double rain = 0.0;
    try {
      time = ReadReal(text, row + ", time");
      rain = ReadReal(text, row + ", cumulative rainfall");
    } catch (const EEndOfText& end) {
      throw ShortRowError(text, 1, lineCount, RainfallValuesPerLine, "rainfall line", end);
    }
    text.NextLine();
    event.TimeColumn[1][k] = time;
    event.RainColumn[1][k] = rain;
  }
  event.SeriesCount = lineCount;
  event.PairCount = lineCount;
}

}  // namespace orvante
