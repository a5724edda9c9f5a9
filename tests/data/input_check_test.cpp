// The input check on the bundled example (planes 1, 2, 3, 5, 6; channel 4 fed by planes 2 and
// 3 and channel 7 fed by channel 4 and planes 5 and 6): the example passes without a finding,
// and each input that is certain to fail or to be wrong, changed into it, is refused with a
// message naming the file, the line or element and the field.
#include "data/input_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "data/readers.h"
#include "data/text_tokens.h"

namespace orvante {
namespace {

// The stress example as the checker receives it: the parsed records, the rainfall and the raw text
// lines with their file names. A test changes a record or a line after reading and then calls
// Check(), so bad values reach the check without passing through the readers. Each object reads
// the files again, so a change in one never shows in another.
struct TExample {
  std::unique_ptr<TCatchment> Catchment = std::make_unique<TCatchment>();
  std::unique_ptr<TEvent> Event = std::make_unique<TEvent>();
  TInputSources Sources;

  TExample() {
    const std::string dir = std::string(ORVANTE_SOURCE_DIR) + "/examples/stress/";
    TTextCursor text(dir + "catchment.txt");
    // The lines are taken before the cursor is moved into ReadCatchment; after the move text must
    // not be used. The names are given without the folder, which is why the expected messages
    // begin with plain "catchment.txt:" and "rainfall.txt:".
    Sources = {"catchment.txt", text.Lines(), "rainfall.txt"};
    ReadCatchment(*Catchment, std::move(text));
    ReadRainfall(*Event, dir + "rainfall.txt");
  }
  // Takes the element number, counted from 1, and works only because this example numbers its
  // elements 1 to 7 in row order: element 7 is Arr_elements[6].
  TElement& Element(int number) { return Catchment->Arr_elements[number - 1]; }
  // Runs the check on the state as it is now, so it has to be called after the changes. The
  // rainfall goes in as a pointer; tests without a rainfall pass null instead.
  TInputCheck Check() const { return CheckInputs(*Catchment, Event.get(), Sources); }
};

// One text per line, for failure messages and for searching all warnings at once. An empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += text + "\n";
  return all;
}

TEST(InputCheck, TheExamplePassesWithoutFindings) {
  const TInputCheck check = TExample().Check();
  EXPECT_TRUE(check.Refusals.empty()) << Joined(check.Refusals);
  EXPECT_TRUE(check.Warnings.empty()) << Joined(check.Warnings);
}

// Each change must break one rule only, since the test wants exactly one refusal. The message is
// searched for anywhere in that refusal, so a case may leave out the file and line in front or the
// end of the text.
TEST(InputCheck, RefusesWhatIsCertainToFailOrToBeWrong) {
  struct Case {
    const char* message;
    std::function<void(TExample&)> change;
  };
  const Case cases[] = {
      {"rainfall.txt:3: time 4 goes back from the time 5 of line 2",
       [](TExample& x) { x.Event->TimeColumn[1][3] = 4; }},
      {"rainfall.txt:3: time 5 repeats the time 5 of line 2",
       [](TExample& x) { x.Event->TimeColumn[1][3] = 5; }},
      {"rainfall.txt:3: cumulative rainfall 0.1 mm is less than the 0.5 mm of line 2",
       [](TExample& x) { x.Event->RainColumn[1][3] = 0.1; }},
      {"rainfall.txt:1: the rainfall ends at time 0",
       [](TExample& x) { x.Event->SeriesCount = x.Event->PairCount = 1; }},
      {"catchment.txt:2: header, SimulationTime 0: the simulated time must be positive",
       [](TExample& x) { x.Catchment->TCatchmentRec.SimulationTime = 0; }},
      {"catchment.txt:2: header, TimeStep -1: the time step must be positive",
       [](TExample& x) { x.Catchment->TCatchmentRec.TimeStep = -1; }},
      {"catchment.txt:2: header, TimeUnits 4: the time unit must be 1",
       [](TExample& x) { x.Catchment->TCatchmentRec.TimeUnits = 4; }},
      {"catchment.txt:5: element 2 (row 2), UpperPlane 99: names no element of the catchment",
       [](TExample& x) { x.Element(2).UpperPlane = 99; }},
      {"catchment.txt:7: element 4 (row 4), RightPlane 4: the element drains into itself",
       [](TExample& x) { x.Element(4).RightPlane = 4; }},
      {"element 7 (row 7), UpperChannel1 4: contributors form a circle (4 <- 7 <- 4)",
       [](TExample& x) { x.Element(4).UpperChannel1 = 7; }},
      {"catchment.txt:6: element 3 (row 3), Length 0: must be positive, the model divides by it",
       [](TExample& x) { x.Element(3).Length = 0; }},
      {"element 7 (row 7), Length 0: a channel with side planes must have a positive length",
       [](TExample& x) { x.Element(7).Length = 0; }},
      {"element 4 (row 4), Length -1: must be positive",
       [](TExample& x) { x.Element(4).Length = -1; }},
      {"element 1 (row 1), Width 0: must be positive", [](TExample& x) { x.Element(1).Width = 0; }},
      {"element 7 (row 7), BottomWidth 0: must be positive",
       [](TExample& x) { x.Element(7).BottomWidth = 0; }},
      {"element 5 (row 5), NonErodibleDepth 0: must be positive",
       [](TExample& x) { x.Element(5).NonErodibleDepth = 0; }},
      {"element 6 (row 6), CapillaryDrive 0: must be positive",
       [](TExample& x) { x.Element(6).CapillaryDrive = 0; }},
      {"element 1 (row 1), MaxMoisture 0.2: must be above InitialMoisture 0.2",
       [](TExample& x) { x.Element(1).MaxMoisture = x.Element(1).InitialMoisture = 0.2; }},
      {"element 2 (row 2), MaxMoisture 0.03: must be above 0.03",
       [](TExample& x) {
         // The initial moisture goes below 0.03 first; otherwise the rule that MaxMoisture must be
         // above InitialMoisture could refuse the row instead of the fixed limit of 0.03.
         x.Element(2).InitialMoisture = 0.01;
         x.Element(2).MaxMoisture = 0.03;
       }},
      // The reproducers of a run that holds gigabytes, of a negative rainfall depth and of a
      // balance error of 73 % that all ended NORMALLY.
      {"catchment.txt:2: header, SimulationTime 120 and TimeStep 1E-5 give 12000003 time steps: "
       "a run keeps every element's outflow at every step (about 344 bytes per step for 7 "
       "elements) and its state is held to 1024 MB, so at most 3121342 steps: take a TimeStep "
       "of at least 3.85E-5",
       [](TExample& x) { x.Catchment->TCatchmentRec.TimeStep = 1e-5; }},
      {"catchment.txt:2: header, SimulationTime 1E-9 is shorter than one TimeStep 0.25: not one "
       "time step would be simulated",
       [](TExample& x) { x.Catchment->TCatchmentRec.SimulationTime = 1e-9; }},
      {"catchment.txt:2: header, the simulated time 0.199 (0.001 before the rainfall's last time "
       "0.2) is shorter than one TimeStep 0.25",
       [](TExample& x) {
         // Scaling all times alike keeps them increasing, so no order rule is broken. The last
         // time 120 becomes 0.2, and 0.2 - 0.001 = 0.199 is less than the step of 0.25.
         for (int k = 1; k <= x.Event->SeriesCount; ++k) x.Event->TimeColumn[1][k] /= 600.0;
       }},
      {"rainfall.txt:1: the rainfall starts at time 130, at or after the end of the simulated "
       "window (SimulationTime 120): none of it falls in the simulated time",
       [](TExample& x) {
         // A shift keeps the intervals between the points; the first time goes from 0 to 130, past
         // the simulated 120.
         for (int k = 1; k <= x.Event->SeriesCount; ++k) x.Event->TimeColumn[1][k] += 130.0;
       }},
      {"catchment.txt:9: an empty line ends the element table, but line 10 holds another element "
       "row",
       [](TExample& x) {
         x.Sources.CatchmentLines.insert(x.Sources.CatchmentLines.begin() + 8, "");
       }},
  };
  for (const Case& c : cases) {
    // A fresh example for each case keeps the changes from adding up.
    TExample example;
    c.change(example);
    const TInputCheck check = example.Check();
    // Stops the test here if there is no refusal, because the next line reads the first one.
    ASSERT_EQ(check.Refusals.size(), 1u) << c.message << "\n" << Joined(check.Refusals);
    EXPECT_NE(check.Refusals[0].find(c.message), std::string::npos) << check.Refusals[0];
  }
}

// A channel of length 0 without side planes passes its upper inflow through: no finding.
TEST(InputCheck, AcceptsAPassThroughChannel) {
  TExample example;
  example.Element(4).Length = 0;
  // Both side planes have to go: with side planes left, a length of 0 is refused, as the case of
  // element 7 above shows.
  example.Element(4).RightPlane = example.Element(4).LeftPlane = 0;
  const TInputCheck check = example.Check();
  EXPECT_TRUE(check.Refusals.empty()) << Joined(check.Refusals);
  EXPECT_TRUE(check.Warnings.empty()) << Joined(check.Warnings);
}

TEST(InputCheck, WarnsAboutShiftedRowsAndSurprisingValues) {
  TExample example;
  example.Sources.CatchmentLines[4] += " 7";  // row 2: a 48th value
  example.Element(3).SoilTimeParam = 0;       // a plane whose soil never settles
  example.Element(4).Width = 0;               // a channel has no width: no finding
  example.Element(5).ManningInterrill = 0;    // outside its range, 0 excluded
  const TInputCheck check = example.Check();
  EXPECT_TRUE(check.Refusals.empty()) << Joined(check.Refusals);
  const std::string warnings = Joined(check.Warnings);
  // Four changes but three warnings: the count is what shows that the channel's width of 0 gives
  // none.
  ASSERT_EQ(check.Warnings.size(), 3u) << warnings;
  EXPECT_NE(warnings.find("catchment.txt:5: element row 2 has 48 values, more than the 47 titles"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("element 3 (row 3), SoilTimeParam 0: the cohesion stays at a quarter"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("ManningInterrill = 0 is outside the sensible range above 0 .. 0.5"),
            std::string::npos)
      << warnings;
}

// The column titles of line 3: a title that is not one of its position's is refused, naming the
// column, the title found and the one expected; a line that does not use the titles (most of
// its words are none) is not compared.
TEST(InputCheck, RefusesColumnTitlesOutOfPlace) {
  struct Case {
    const char* name;
    // Gets its own copy of the 47 words and returns the whole new title line.
    std::function<std::string(std::vector<std::string>)> titles;  // from the example's words
    std::vector<std::string> refusals;
  };
  // Takes column numbers counted from 1, as the messages do, while the cases that index w directly
  // count from 0: column 6 is w[5].
  const auto swapped = [](std::size_t a, std::size_t b, std::vector<std::string> words) {
    std::swap(words[a - 1], words[b - 1]);
    return words;
  };
  const auto line = [](const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
  };
  const std::string expected6 =
      "catchment.txt:3: column 6 is titled \"CapillaryDrive\" where "
      "SatConductivity (or ks) is expected: a row's values are read "
      "by their position, not by the titles";
  const Case cases[] = {
      {"field names swapped",
       [&](auto w) { return line(swapped(6, 7, w)); },
       {expected6,
        "catchment.txt:3: column 7 is titled \"SatConductivity\" where CapillaryDrive "
        "(or g) is expected: a row's values are read by their position, not by the "
        "titles"}},
      {"short titles swapped",
       [&](auto w) {
         w[5] = "g";
         w[6] = "ks";
         return line(w);
       },
       {"catchment.txt:3: column 6 is titled \"g\" where SatConductivity (or ks) is expected",
        "catchment.txt:3: column 7 is titled \"ks\" where CapillaryDrive (or g) is expected"}},
      {"a title dropped",
       [&](auto w) {
         // Leaves 46 words. Only column 46 is reported; the title now absent at column 47 gives no
         // refusal of its own.
         w.erase(w.begin() + 45);  // InfiltrationParam2: the last title moves into its place
         return line(w);
       },
       {"catchment.txt:3: column 46 is titled \"InfiltrationParam3\" where InfiltrationParam2 "
        "(or ip2) is expected"}},
      {"a misspelt title",
       [&](auto w) {
         // The last character is the letter O, not a zero.
         w[11] = "D5O";
         return line(w);
       },
       {"catchment.txt:3: column 12 is titled \"D5O\" where D50 (or d50) is expected"}},
      {"another letter case",
       [&](auto w) {
         w[0] = "elementkind";
         w[5] = "SATCONDUCTIVITY";
         return line(w);
       },
       {}},
      {"the short titles",
       [](auto) {
         // All 47 short titles in column order. The title nrill stands at columns 21 and 27, so a
         // title has to be compared by position and cannot be looked up as a unique name.
         return std::string(
             "kind no width length upper ks g bw por thi ths d50 sg erod coh zne "
             "rockemb unused rockcov rockcont nrill rillw rilld rillss rillslope "
             "irslope nrill nirr rough recs shape veg ph basal stem leaf intercept "
             "uc1 rp uc2 lp ss1 ss2 ip1 stp ip2 ip3");
       },
       {}},
      {"column 18 as Unused18",
       [&](auto w) {
         w[17] = "Unused18";
         return line(w);
       },
       {}},
      {"a line that marks the place", [](auto) { return std::string("column titles"); }, {}},
      {"words that are mostly no titles", [](auto) { return std::string("no data here"); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TExample example;
    std::vector<std::string> words;
    std::istringstream titles(example.Sources.CatchmentLines[2]);
    for (std::string word; titles >> word;) words.push_back(word);
    // The cases index and erase at fixed positions, so a title line of another length would make
    // them change the wrong column.
    ASSERT_EQ(words.size(), 47u);
    example.Sources.CatchmentLines[2] = c.titles(words);
    const TInputCheck check = example.Check();
    ASSERT_EQ(check.Refusals.size(), c.refusals.size()) << Joined(check.Refusals);
    for (std::size_t i = 0; i < c.refusals.size(); ++i) {
      // rfind with position 0 tests for a beginning, so an expected text may stop before the end
      // of the message. The refusals must come in column order.
      EXPECT_EQ(check.Refusals[i].rfind(c.refusals[i], 0), 0u) << check.Refusals[i];
    }
  }
}

// Every catchment the project ships (examples, fixtures, regression cases, benchmarks) passes
// the title check: whatever else it shows (some are fixtures of reader errors), no refusal
// names line 3.
TEST(InputCheck, EveryBundledCatchmentHasItsTitlesInPlace) {
  const std::filesystem::path source(ORVANTE_SOURCE_DIR);
  std::set<std::string> checked;
  for (const char* folder : {"examples", "tests/fixtures", "tests/cases", "bench"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
      const std::string name = entry.path().filename().string();
      // Takes .txt files with "catchment" in their name. The two folder names are compared with
      // the direct parent only, so files in a deeper folder below them would still be checked.
      if (!entry.is_regular_file() || entry.path().extension() != ".txt" ||
          name.find("catchment") == std::string::npos ||
          entry.path().parent_path().filename() == "expected" ||
          entry.path().parent_path().filename() == "swapped-titles") {
        continue;
      }
      SCOPED_TRACE(entry.path().string());
      auto catchment = std::make_unique<TCatchment>();
      const TTextCursor text(entry.path().string());
      try {
        // If the reader throws, the check below still runs, on the records as far as they were
        // filled and on the complete lines of the cursor.
        ReadCatchment(*catchment, text);
      } catch (const EOrvanteError&) {  // a reader's fixture: its titles are checked all the same
      }
      // No rainfall is given. The short name "file" makes every refusal about the title line begin
      // with "file:3:", whatever the real path.
      const TInputCheck check = CheckInputs(*catchment, nullptr, {"file", text.Lines(), ""});
      for (const std::string& refusal : check.Refusals) {
        EXPECT_EQ(refusal.rfind("file:3:", 0), std::string::npos) << refusal;
      }
      checked.insert(entry.path().lexically_relative(source).string());
    }
  }
  // One known file from each of the four folders. Without this the test would also pass if the
  // walk or its filter found nothing.
  for (const char* file :
       {"examples/catchment.txt", "tests/fixtures/catchment-small.txt",
        "tests/cases/small-channel-morel/catchment.txt", "bench/heavy_catchment.txt"}) {
    EXPECT_EQ(checked.count(file), 1u) << file;
  }
}

// Every input kept from a fuzzing finding (fuzz/regressions/catchment/, .../rainfall/) is read
// or refused with a reader's error, and the check runs on what was read.
TEST(InputCheck, FuzzingFindingsStayMended) {
  const std::filesystem::path regressions =
      std::filesystem::path(ORVANTE_SOURCE_DIR) / "fuzz" / "regressions";
  for (const char* kind : {"catchment", "rainfall"}) {
    // An empty folder would let the loop below pass without reading anything.
    ASSERT_FALSE(std::filesystem::is_empty(regressions / kind)) << kind;
    for (const auto& entry : std::filesystem::directory_iterator(regressions / kind)) {
      // Only EOrvanteError counts as a proper refusal; any other exception leaves the try block
      // and fails the test. The findings of the check are not looked at, only that it returns.
      try {
        auto catchment = std::make_unique<TCatchment>();
        auto event = std::make_unique<TEvent>();
        const TTextCursor text(entry.path().string());
        if (std::string(kind) == "catchment") {
          ReadCatchment(*catchment, text);
          CheckInputs(*catchment, nullptr, {entry.path().string(), text.Lines(), ""});
        } else {
          ReadRainfall(*event, text);
          // The catchment was never read here, so the check also has to cope with a freshly
          // constructed one and with no catchment lines.
          CheckInputs(*catchment, event.get(), {"", {}, entry.path().string()});
        }
      } catch (const EOrvanteError&) {
      }
    }
  }
}

}  // namespace
}  // namespace orvante
