// Outside texts as gnuplot string literals (the literal of each special character) and control
// bytes made visible. gnuplot reading the literals back is tested in tests/app.
#include "base/gnuplot_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/visible_text.h"

namespace orvante {
namespace {

TEST(GnuplotString, EachSpecialCharacterHasItsLiteral) {
  struct TCase {
    std::string Text;
    const char* Literal;
  };
  const TCase cases[] = {
      {"plain name_1.csv", "\"plain name_1.csv\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"a'b", "\"a'b\""},
      {"a\nb", "\"a\\012b\""},
      {"a\rb", "\"a\\015b\""},
      {"a`b", "\"a\\140b\""},
      {"a\x7f"
       "b",
       "\"a\\177b\""},
      {std::string("a\0b", 3), "\"a\\000b\""},
      {"@m $v %s", "\"@m $v %s\""},
      {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(VisibleText(c.Text));
    EXPECT_EQ(GnuplotString(c.Text), c.Literal);
  }
}

TEST(GnuplotString, LabelsShowControlBytesAndFileNamesKeepThem) {
  EXPECT_EQ(GnuplotLabel("a\nb\x1b"
                         "c"),
            "\"a\\\\x0ab\\\\x1bc\"");
  EXPECT_EQ(GnuplotFileName("a\nb"), "\"a\\012b\"");
  // Names gnuplot would run or read as something other than a file get "./" before them.
  EXPECT_EQ(GnuplotFileName("<touch x"), "\"./<touch x\"");
  EXPECT_EQ(GnuplotFileName("|touch x"), "\"./|touch x\"");
  EXPECT_EQ(GnuplotFileName("-"), "\"./-\"");
  EXPECT_EQ(GnuplotFileName("+"), "\"./+\"");
  EXPECT_EQ(GnuplotFileName("$data"), "\"./$data\"");
  EXPECT_EQ(GnuplotFileName("/abs/<x"), "\"/abs/<x\"");
  EXPECT_EQ(GnuplotComment("a\nb\\"), "a\\x0ab\\x5c");
}

TEST(VisibleText, ControlBytesBecomeEscapes) {
  EXPECT_EQ(VisibleText(std::string("a\0b", 3)), "a\\0b");
  EXPECT_EQ(VisibleText("tab\tline\nesc\x1b del\x7f"), "tab\\x09line\\x0aesc\\x1b del\\x7f");
  EXPECT_EQ(VisibleText("back\\slash \xc3\xa9"), "back\\slash \xc3\xa9");
}

}  // namespace
}  // namespace orvante
