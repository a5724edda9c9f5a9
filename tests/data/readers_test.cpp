// Catchment and rainfall readers: the layout, the token rules (values running on to the next
// line, extra values skipped), rounding of integer columns, the kind rule of column 1, the
// fixed and derived fields, and every refusal with its file:line message.
#include "data/readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "data/element_columns.h"
#include "data/text_tokens.h"
#include "support/temp_dir.h"

namespace orvante {
namespace {

using testing::TempDir;

const std::string Header = "0 25 60 20 0.5 0 2 1 0 1";

// An element row whose column c holds c + 0.25 (so that every column is recognisable), with
// kind, number and any column replaced as given.
std::string Row(int kind, int number, std::vector<std::pair<int, std::string>> replaced = {}) {
  std::vector<std::string> cells;
  for (int c = 1; c <= 47; ++c) {
    std::ostringstream cell;
    cell << c + 0.25;
    cells.push_back(cell.str());
  }
  cells[0] = std::to_string(kind);
  cells[1] = std::to_string(number);
  for (const auto& [column, text] : replaced) cells[column - 1] = text;
  std::string row;
  for (const auto& cell : cells) row += (row.empty() ? "" : " ") + cell;
  return row;
}

std::string Catchment(const std::vector<std::string>& rows, const std::string& header = Header) {
  std::string text = "Title of the test catchment\n" + header + "\ncolumn titles\n";
  for (const auto& row : rows) text += row + "\n";
  return text;
}

std::unique_ptr<TCatchment> Read(const std::string& path) {
  auto catchment = std::make_unique<TCatchment>();
  ReadCatchment(*catchment, path);
  return catchment;
}

std::unique_ptr<TEvent> ReadEvent(const std::string& path) {
  auto event = std::make_unique<TEvent>();
  ReadRainfall(*event, path);
  return event;
}

std::string Fixture(const std::string& name) {
  return std::string(ORVANTE_FIXTURES) + "/" + name;
}

// Every field the reader sets, compared through the column table and the extra fields.
void ExpectSameCatchment(const TCatchment& a, const TCatchment& b) {
  ASSERT_EQ(a.StoredElementCount, b.StoredElementCount);
  EXPECT_EQ(a.TCatchmentRec.ElementCount, b.TCatchmentRec.ElementCount);
  EXPECT_EQ(a.TCatchmentRec.SimulationTime, b.TCatchmentRec.SimulationTime);
  EXPECT_EQ(a.TCatchmentRec.InfiltrationModel, b.TCatchmentRec.InfiltrationModel);
  for (int i = 0; i < a.StoredElementCount; ++i) {
    const TElement& x = a.Arr_elements[i];
    const TElement& y = b.Arr_elements[i];
    EXPECT_EQ(x.ElementKind, y.ElementKind) << i;
    for (const auto& column : ElementColumns()) {
      if (column.Real) {
        EXPECT_EQ(x.*column.Real, y.*column.Real) << column.Field;
      }
      if (column.Integer) {
        EXPECT_EQ(x.*column.Integer, y.*column.Integer) << column.Field;
      }
    }
    for (const auto& field : ElementExtraFields()) {
      if (field.Real) {
        EXPECT_EQ(x.*field.Real, y.*field.Real) << field.Field;
      }
      if (field.Integer) {
        EXPECT_EQ(x.*field.Integer, y.*field.Integer) << field.Field;
      }
    }
  }
}

TEST(CatchmentReader, ReadsHeaderElementsFixedAndDerivedFields) {
  const auto catchment = Read(Fixture("catchment-small.txt"));
  const TCatchmentRec& header = catchment->TCatchmentRec;
  EXPECT_EQ(header.CatchmentName, "");
  EXPECT_EQ(header.OverlandFlowLength, 25.0);
  EXPECT_EQ(header.SimulationTime, 60.0);
  EXPECT_EQ(header.AirTemperature, 20.0);
  EXPECT_EQ(header.TimeStep, 0.5);
  EXPECT_EQ(header.TimeUnits, 2);
  EXPECT_EQ(header.SedimentLevel, 2);
  EXPECT_EQ(header.ErosionOption, 0);
  EXPECT_EQ(header.InfiltrationModel, 0);
  EXPECT_EQ(header.ElementCount, 3);
  EXPECT_EQ(catchment->StoredElementCount, 3);

  const TElement& plane = catchment->Arr_elements[1];
  EXPECT_EQ(plane.ElementKind, TElementKind::Plane);
  EXPECT_EQ(plane.ElementNo, 2);
  EXPECT_EQ(plane.UpperPlane, 1);
  EXPECT_EQ(plane.SatConductivity, 10.5);
  EXPECT_EQ(plane.RillCount, 20.0);
  EXPECT_EQ(plane.LeafShape, 2);
  const TElement& channel = catchment->Arr_elements[2];
  EXPECT_EQ(channel.ElementKind, TElementKind::Channel);
  EXPECT_EQ(channel.RightPlane, 2);
  EXPECT_EQ(channel.RockEmbeddedCode, -1);
  EXPECT_EQ(channel.SideSlope2, 1.5);
  for (int i = 0; i < 3; ++i) {
    const TElement& e = catchment->Arr_elements[i];
    EXPECT_EQ(e.RainGauge, 1);
    EXPECT_EQ(e.RainFactor, 1.0);
    EXPECT_EQ(e.OutputFlags, 4);
    EXPECT_EQ(e.DetachmentExponent, 2.0);
    EXPECT_EQ(e.ElementLabel, "");
  }
  // Length 40 m: 150 - 526 / (1 + e^(47/7)) = 150 - 526 / 824.70 = 149.36 -> 149 nodes;
  // 1 - 5.068 / (1 + e^(395.08/142.821)) = 1 - 5.068 / 16.899 = 0.70010 (hand, to 1e-5).
  EXPECT_EQ(plane.NodeCount, 149);
  EXPECT_NEAR(plane.LengthWeight, 0.70010, 1e-5);
}

// Column c of the generated row holds c + 0.25; integer columns round it to c.
TEST(CatchmentReader, MapsEveryColumnToItsField) {
  TempDir dir;
  const auto catchment = Read(dir.Write("c.txt", Catchment({Row(1, 7)})));
  const TElement& e = catchment->Arr_elements[0];
  EXPECT_EQ(e.InputElementNo, 7);
  EXPECT_EQ(e.Width, 3.25);
  EXPECT_EQ(e.Length, 4.25);
  EXPECT_EQ(e.UpperPlane, 5);
  EXPECT_EQ(e.SatConductivity, 6.25);
  EXPECT_EQ(e.BottomWidth, 8.25);
  EXPECT_EQ(e.MaxMoisture, 11.25);
  EXPECT_EQ(e.D50, 12.25);
  EXPECT_EQ(e.NonErodibleDepth, 16.25);
  EXPECT_EQ(e.RockEmbeddedCode, 17);
  EXPECT_EQ(e.RockCover, 19.25);
  EXPECT_EQ(e.RockContent, 20.25);
  EXPECT_EQ(e.RillSlope, 25.25);
  EXPECT_EQ(e.ManningRill, 27.25);
  EXPECT_EQ(e.RecessionFactor, 30.25);
  EXPECT_EQ(e.PlantHeight, 33.25);
  EXPECT_EQ(e.PlantStemAngle, 35.25);
  EXPECT_EQ(e.LeafShape, 36);
  EXPECT_EQ(e.MaxInterceptionStorage, 37.25);
  EXPECT_EQ(e.UpperChannel1, 38);
  EXPECT_EQ(e.RightPlane, 39);
  EXPECT_EQ(e.UpperChannel2, 40);
  EXPECT_EQ(e.LeftPlane, 41);
  EXPECT_EQ(e.SideSlope1, 42.25);
  EXPECT_EQ(e.InfiltrationParam1, 44.25);
  EXPECT_EQ(e.SoilTimeParam, 45.25);
  EXPECT_EQ(e.InfiltrationParam2, 46.25);
  EXPECT_EQ(e.InfiltrationParam3, 47.25);
  EXPECT_EQ(e.ElementNo, 7);
}

// The layout variants that must give the same catchment as the plain file.
TEST(CatchmentReader, LayoutVariantsGiveTheSameCatchment) {
  TempDir dir;
  const std::vector<std::string> rows{Row(1, 1), Row(1, 2), Row(2, 3)};
  const std::string plain = Catchment(rows);
  const auto expected = Read(dir.Write("plain.txt", plain));
  std::string crlf;
  for (char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string spread = plain;
  for (auto& c : spread) {
    if (c == ' ') c = '\t';
  }
  const std::vector<std::pair<std::string, std::string>> variants{
      {"blank line after the last row", plain + "\n"},
      {"no line end after the last row", plain.substr(0, plain.size() - 1)},
      {"CR LF line ends", crlf},
      {"tabs between values", spread},
      {"blank line and ignored text after the table", plain + "   \nnotes 1 2 3\n"},
      {"48th and later values skipped",
       Catchment({Row(1, 1) + " 99 text", Row(1, 2) + " 98", Row(2, 3)})},
  };
  for (const auto& [name, text] : variants) {
    SCOPED_TRACE(name);
    const auto catchment = Read(dir.Write("variant.txt", text));
    ExpectSameCatchment(*catchment, *expected);
  }
  // Blanks around the path are removed.
  ExpectSameCatchment(*Read("  " + dir.Write("p.txt", plain) + " \t"), *expected);
}

TEST(CatchmentReader, BlankLineBetweenRowsEndsTheTable) {
  TempDir dir;
  const std::string text = Catchment({Row(1, 1), Row(1, 2)}) + "\n" + Row(2, 3) + "\n";
  const auto catchment = Read(dir.Write("c.txt", text));
  EXPECT_EQ(catchment->TCatchmentRec.ElementCount, 2);
  EXPECT_EQ(catchment->StoredElementCount, 2);
  EXPECT_EQ(catchment->Arr_elements[1].ElementNo, 2);
  EXPECT_EQ(catchment->Arr_elements[2].ElementNo, 0);
}

// A row with an empty cell takes the first value of the next line as its 47th value, the rest
// of that line is skipped, and later rows are read out of step until the text runs out.
TEST(CatchmentReader, ShortRowTakesItsLastValueFromTheNextLine) {
  TempDir dir;
  std::string shortRow = Row(1, 1);
  shortRow = shortRow.substr(0, shortRow.rfind(' '));  // 46 values
  const std::string text = Catchment({shortRow, Row(1, 2), Row(2, 3), Row(1, 4)});
  auto catchment = std::make_unique<TCatchment>();
  EXPECT_THROW(ReadCatchment(*catchment, dir.Write("c.txt", text)), EInOutError);
  EXPECT_EQ(catchment->Arr_elements[0].InfiltrationParam3, 1.0);  // kind of the next row
  EXPECT_EQ(catchment->Arr_elements[1].ElementNo, 3);             // row 2 was swallowed
  EXPECT_EQ(catchment->Arr_elements[2].ElementNo, 4);
  EXPECT_EQ(catchment->StoredElementCount, 3);
  EXPECT_EQ(catchment->TCatchmentRec.ElementCount, 0);  // the fourth row never came
}

// Column 1: 1 plane, 2 channel (after rounding half to even); any other value keeps the kind
// of the row above.
TEST(CatchmentReader, KindCodesAndThePreviousKindRule) {
  TempDir dir;
  const std::string text =
      Catchment({Row(2, 1), Row(3, 2), Row(1, 3), Row(0, 4), Row(1, 5, {{1, "1.5"}}),
                 Row(1, 6, {{1, "2.5"}}), Row(1, 7, {{1, "1.4"}}), Row(1, 8, {{1, "-7"}})});
  const auto catchment = Read(dir.Write("c.txt", text));
  using K = TElementKind;
  const std::vector<K> expected{K::Channel, K::Channel, K::Plane, K::Plane,
                                K::Channel, K::Channel, K::Plane, K::Plane};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(catchment->Arr_elements[i].ElementKind, expected[i]) << i;
}

// Integer columns are read as reals and rounded half to even.
TEST(CatchmentReader, IntegerColumnsRoundHalfToEven) {
  const std::vector<std::pair<std::string, int>> cases{
      {"1.5", 2}, {"2.5", 2}, {"0.5", 0}, {"-0.5", 0}, {"2.49", 2}, {"2.51", 3}, {"1e0", 1}};
  TempDir dir;
  std::vector<std::string> rows;
  for (const auto& [text, value] : cases) rows.push_back(Row(1, 1, {{36, text}}));
  const auto catchment = Read(dir.Write("c.txt", Catchment(rows)));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(catchment->Arr_elements[static_cast<int>(i)].LeafShape, cases[i].second)
        << cases[i].first;
  }
}

// Hand computation (LengthWeight of the other lengths the same way): Length 0: 150 - 526 / (1 + e)
// = 8.537 -> 8; 1 - 5.068 / (1 + e^2.48619) = 1 - 5.068 / 13.0154 = 0.61062. Length 10: 150 - 526 /
// (1 + e^(17/7)) = 107.38 -> 107; 1 - 5.068 / (1 + e^2.55621) = 1 - 5.068 / 13.8868 = 0.63505.
// Length 1000: the node term vanishes -> 150; 1 - 5.068 / (1 + e^9.48796) = 1 - 5.068 / 13200.8 =
// 0.99962. Tolerance 1e-5.
//
// Long elements: the node count is truncated in extended precision (64-bit significand), where
// the numbers just below 150 are 2^-56 apart, so the computed value is 150 only when the node
// term d = 526 / (1 + e^((L + 7) / 7)) is below 2^-57 = 6.94e-18. Evaluated with python3's
// decimal module at 60 digits: L = 259: d = 1.65e-14; 261: 1.24e-14; 300: 4.72e-17;
// 313: 7.37e-18; 314: 6.39e-18; 320: 2.71e-18; the crossing lies at L = 313.4228 m. So 149
// nodes up to 313 m and 150 from 314 m (rounded to double first, with numbers 2^-45 apart
// below 150, the crossing would lie at 260.05 m).
TEST(CatchmentReader, DerivedValuesFromLength) {
  struct Case {
    double Length;
    int NodeCount;
    double LengthWeight;
  };
  const std::vector<Case> cases{{0, 8, 0.61062},     {10, 107, 0.63505},  {259, 149, 0.93213},
                                {261, 149, 0.93306}, {300, 149, 0.94890}, {313, 149, 0.95330},
                                {314, 150, 0.95362}, {320, 150, 0.95552}, {1000, 150, 0.99962}};
  TempDir dir;
  std::vector<std::string> rows;
  for (const auto& c : cases) rows.push_back(Row(1, 1, {{4, std::to_string(c.Length)}}));
  const auto catchment = Read(dir.Write("c.txt", Catchment(rows)));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TElement& e = catchment->Arr_elements[static_cast<int>(i)];
    EXPECT_EQ(e.NodeCount, cases[i].NodeCount) << cases[i].Length;
    EXPECT_NEAR(e.LengthWeight, cases[i].LengthWeight, 1e-5) << cases[i].Length;
  }
}

TEST(CatchmentReader, AbsurdLengthOverflowsTheDerivedValuesWithAMessage) {
  TempDir dir;
  const std::string path = dir.Write("long.txt", Catchment({Row(1, 1, {{4, "1e6"}})}));
  try {
    Read(path);
    FAIL() << "no error";
  } catch (const EOverflow& error) {
    EXPECT_NE(
        std::string(error.what()).find("long.txt:4: Length 1e+06 m of element row 1 is too large"),
        std::string::npos)
        << error.what();
  }
}

TEST(CatchmentReader, AnyNumberOfRowsLoadsIntoAnArraySizedToTheFile) {
  TempDir dir;
  std::vector<std::string> rows;
  for (int i = 1; i <= 2500; ++i) rows.push_back(Row(1, i));
  const auto many = Read(dir.Write("2500.txt", Catchment(rows)));
  EXPECT_EQ(many->TCatchmentRec.ElementCount, 2500);
  EXPECT_EQ(many->StoredElementCount, 2500);
  EXPECT_EQ(many->Arr_elements[2499].ElementNo, 2500);
  EXPECT_EQ(many->Arr_elements.High(), 2499);
  EXPECT_THROW(many->Arr_elements[2500], ERangeError);
}

// Every refusal: the error class and the beginning of its text (file:line: value and why).
TEST(CatchmentReader, RefusesBadFilesWithFileLineAndValue) {
  enum class Kind { Convert, Range, InOut };
  struct Case {
    const char* Name;
    std::string Text;
    Kind Error;
    std::string Message;
  };
  const std::vector<Case> cases{
      {"text cell", Catchment({Row(1, 1), Row(1, 2, {{9, "sandy"}})}), Kind::Convert,
       "bad.txt:5: \"sandy\" is not a number (element row 2, column 9, Porosity)"},
      {"decimal comma", Catchment({Row(1, 1, {{9, "0,35"}})}), Kind::Convert,
       "bad.txt:4: \"0,35\" is not a number"},
      {"header integer written 2.0", Catchment({Row(1, 1)}, "0 25 60 20 0.5 0 2.0 1 0 1"),
       Kind::Convert,
       "bad.txt:2: \"2.0\" is not an integer written without a decimal point (header value 7, "
       "TimeUnits)"},
      {"header real not a number", Catchment({Row(1, 1)}, "0 25 sixty 20 0.5 0 2 1 0 1"),
       Kind::Convert, "bad.txt:2: \"sixty\" is not a number (header value 3, SimulationTime)"},
      {"header integer beyond 32 bits", Catchment({Row(1, 1)}, "0 25 60 20 0.5 0 2 1 0 4294967296"),
       Kind::Range, "bad.txt:2: \"4294967296\" does not fit in a 32-bit integer"},
      {"integer column beyond 32 bits", Catchment({Row(1, 1, {{2, "3e9"}})}), Kind::Range,
       "bad.txt:4: \"3e9\" does not fit in a 32-bit integer (element row 1, column 2, "
       "InputElementNo)"},
      {"half rounding past the 32-bit maximum", Catchment({Row(1, 1, {{5, "2147483647.5"}})}),
       Kind::Range, "bad.txt:4: \"2147483647.5\" does not fit in a 32-bit integer"},
      {"value beyond the double range", Catchment({Row(1, 1, {{4, "1e999"}})}), Kind::Convert,
       "bad.txt:4: \"1e999\" is not a finite number (element row 1, column 4, Length)"},
      {"infinity spelled out", Catchment({Row(1, 1, {{4, "inf"}})}), Kind::Convert,
       "bad.txt:4: \"inf\" is not a number"},
      {"first row kind neither 1 nor 2", Catchment({Row(3, 1), Row(1, 2)}), Kind::Range,
       "bad.txt:4: element kind 3 of the first element row is neither 1 (plane) nor 2 (channel)"},
      {"three lines", "title\n" + Header + "\ncolumn titles\n", Kind::InOut,
       "bad.txt:4: no element row"},
      {"empty file", "", Kind::InOut, "bad.txt:1: no element row"},
      {"last row short at the end of the file",
       Catchment({Row(1, 1).substr(0, Row(1, 1).rfind(' '))}), Kind::InOut,
       "bad.txt:4: element row 1 is short: it has 46 values where 47 are needed, so the rows "
       "after it take their values from the next lines ("},
      {"short row reported at its own line, not at the end",
       Catchment({Row(1, 1), Row(1, 2).substr(0, Row(1, 2).rfind(' ')), Row(1, 3), Row(1, 4)}),
       Kind::InOut, "bad.txt:5: element row 2 is short: it has 46 values where 47 are needed"},
      {"NUL byte in a value shown, not cutting the message",
       Catchment({Row(1, 1, {{9, std::string("0.4\0x", 5)}})}), Kind::Convert,
       "bad.txt:4: \"0.4\\0x\" is not a number (element row 1, column 9, Porosity)"},
      {"escape bytes in a value shown", Catchment({Row(1, 1, {{9, "\x1b[2J\x7f"}})}), Kind::Convert,
       "bad.txt:4: \"\\x1b[2J\\x7f\" is not a number (element row 1"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.Write("bad.txt", c.Text);
    auto catchment = std::make_unique<TCatchment>();
    try {
      ReadCatchment(*catchment, path);
      ADD_FAILURE() << "no error";
    } catch (const EOrvanteError& error) {
      // The message starts with the path and goes on as c.Message after the file name.
      const std::string expected = path.substr(0, path.size() - 7) + c.Message;
      EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << error.what();
      switch (c.Error) {
        case Kind::Convert:
          EXPECT_NE(dynamic_cast<const EConvertError*>(&error), nullptr);
          break;
        case Kind::Range:
          EXPECT_NE(dynamic_cast<const ERangeError*>(&error), nullptr);
          break;
        case Kind::InOut:
          EXPECT_NE(dynamic_cast<const EInOutError*>(&error), nullptr);
          break;
      }
    }
  }
}

TEST(CatchmentReader, MissingFileIsAnInOutError) {
  const std::string path = "/nonexistent/dir/catch.txt";
  try {
    Read(path);
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_EQ(std::string(error.what()).rfind(path + ": cannot be opened", 0), 0u) << error.what();
  }
}

// The numeric token grammar: sign, digits with an optional full stop, optional exponent.
TEST(NumberTokens, AcceptsExactlyTheNumericGrammar) {
  const std::vector<std::pair<std::string, double>> numbers{
      {"1.5", 1.5},
      {"-0.3", -0.3},
      {"2E-5", 2e-5},
      {"+7", 7.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e+3", 1000.0},
      {"-0", 0.0},
      {"0.1", 0.1},
      {"1e-999", 0.0},
      {"123456789012345678901", 1.2345678901234568e20}};
  for (const auto& [text, value] : numbers) {
    const TParsedReal parsed = ParseRealToken(text);
    EXPECT_EQ(parsed.Status, TNumberStatus::Ok) << text;
    EXPECT_EQ(parsed.Value, value) << text;
  }
  for (const std::string text : {"", "0,35", "1.5.2", "e5", "1e", "1e+", "--1", "+-1", "0x10",
                                 "inf", "nan", "1.5abc", ".", "-", "1 2", "１"}) {
    EXPECT_EQ(ParseRealToken(text).Status, TNumberStatus::NotANumber) << text;
  }
  EXPECT_EQ(ParseRealToken("1e999").Status, TNumberStatus::NotFinite);
  EXPECT_EQ(ParseRealToken("-1e400").Status, TNumberStatus::NotFinite);

  EXPECT_EQ(ParseIntegerToken("-12").Value, -12);
  EXPECT_EQ(ParseIntegerToken("+2147483647").Value, 2147483647);
  EXPECT_EQ(ParseIntegerToken("2147483648").Status, TNumberStatus::OutOfRange);
  for (const std::string text : {"2.0", "2e0", "2.", "two", ""}) {
    EXPECT_EQ(ParseIntegerToken(text).Status, TNumberStatus::NotANumber) << text;
  }
}

TEST(RainfallReader, ReadsTheCurveOfGaugeOne) {
  const auto event = ReadEvent(Fixture("rainfall-small.txt"));
  EXPECT_EQ(event->GaugeCount, 1);
  EXPECT_EQ(event->EventName, "Imported from Excel");
  EXPECT_EQ(event->SeriesCount, 4);
  EXPECT_EQ(event->PairCount, 4);
  EXPECT_EQ(event->TimeColumn[1][1], 0.0);
  EXPECT_EQ(event->RainColumn[1][2], 4.5);
  EXPECT_EQ(event->TimeColumn[1][4], 60.0);
  EXPECT_EQ(event->RainColumn[1][4], 25.0);
  EXPECT_EQ(event->TimeColumn[0][1], 0.0);  // gauge 0 stays empty
  EXPECT_EQ(event->TimeColumn[1][5], 0.0);
}

TEST(RainfallReader, LineRules) {
  TempDir dir;
  // A third value is skipped; a blank line ends the series.
  auto event = ReadEvent(dir.Write("r.txt", "0 0 9\n10 5 x\n\n20 8\n"));
  EXPECT_EQ(event->SeriesCount, 2);
  EXPECT_EQ(event->RainColumn[1][2], 5.0);
  EXPECT_EQ(event->TimeColumn[1][3], 0.0);
  // A single value takes its depth from the next line, whose rest is skipped; the later lines
  // are read out of step, on past the blank line that ends the count.
  event = ReadEvent(dir.Write("r.txt", "0\n10 5\n20 8\n\n30 9\n"));
  EXPECT_EQ(event->SeriesCount, 3);
  EXPECT_EQ(event->RainColumn[1][1], 10.0);
  EXPECT_EQ(event->TimeColumn[1][2], 20.0);
  EXPECT_EQ(event->TimeColumn[1][3], 30.0);
  EXPECT_EQ(event->RainColumn[1][3], 9.0);
  // When the shifted lines run out of values the file ends too early: refused.
  const std::string path = dir.Write("r.txt", "0\n10 5\n20 8\n");
  try {
    ReadEvent(path);
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    // Reported at the line that is short, with what ended the file.
    EXPECT_EQ(std::string(error.what()),
              path +
                  ":1: rainfall line 1 is short: it has 1 value where 2 are needed, so the "
                  "rows after it take their values from the next lines (" +
                  path + ":3: the file ends where rainfall line 3, time was expected)");
  }
}

TEST(RainfallReader, RefusesBadFiles) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Message;  // after "path:"
  };
  const std::vector<Case> cases{
      {"empty file", "", "1: the rainfall file is empty"},
      {"only blank lines", " \n\t\n", "1: the rainfall file is empty"},
      {"title line", "Time Rain\n0 0\n", "1: \"Time\" is not a number (rainfall line 1, time)"},
      {"decimal comma", "0 0\n10 2,5\n", "2: \"2,5\" is not a number"},
      {"not finite", "0 0\n10 1e400\n", "2: \"1e400\" is not a finite number"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.Write("rain.txt", c.Text);
    auto event = std::make_unique<TEvent>();
    try {
      ReadRainfall(*event, path);
      ADD_FAILURE() << "no error";
    } catch (const EOrvanteError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(path + ":" + c.Message, 0), 0u) << error.what();
    }
  }
}

// The event holds as many rows as the file has lines (the old limit of 80,000 is gone), and
// one more, the entry after the last breakpoint, which reads as 0.
TEST(RainfallReader, TheEventHoldsEveryLineOfALongFile) {
  TempDir dir;
  std::string text;
  for (int k = 0; k <= 80000; ++k) text += std::to_string(k) + " " + std::to_string(k / 10) + "\n";
  const auto event = ReadEvent(dir.Write("80001.txt", text));
  EXPECT_EQ(event->PairCount, 80001);
  EXPECT_EQ(event->TimeColumn[1][80001], 80000.0);
  EXPECT_EQ(event->RainColumn[1][80001], 8000.0);
  EXPECT_EQ(event->LastRow(), 80002);
  EXPECT_EQ(event->TimeColumn[1][80002], 0.0);
  EXPECT_THROW(event->TimeColumn[1][80003], ERangeError);
}

}  // namespace
}  // namespace orvante
