// A run in the main window computes on its worker thread: clicks during it are taken at once
// or refused (never replayed when it ends), CANCEL RUN stops it with the earlier outputs
// intact, the window keeps processing events and repainting while one element computes, and
// numbers in the outputs keep their point under a decimal-comma locale.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <clocale>
#include <iterator>
#include <map>
#include <sstream>

#include "gui/numeric_locale.h"
#include "gui_fixture.h"

namespace orvante::gui::testing {
namespace {

// The regular files of a folder by name with their contents.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

// Calls `action` once, when the run shows its first element's progress.
void OnFirstProgress(TForm1& form, std::function<void()> action) {
  auto* progress = form.findChild<QProgressBar*>("ProgressBar1");
  auto done = std::make_shared<bool>(false);
  QObject::connect(progress, &QProgressBar::valueChanged, &form, [done, action](int value) {
    if (value == 0 || *done) return;  // 0: the bar set back as the run starts
    *done = true;
    action();
  });
}

using RunTest = GuiTest;

// Every button that would start something is clicked while the one element computes: none of
// them acts, then or when the run ends (no loading window opens by itself, no second run);
// HELP answers at once without holding the run up; a new run afterwards works.
TEST_F(RunTest, ClicksDuringARunAreNotReplayed) {
  StartForm();
  LoadFiles(SlowCatchment(), Examples / "rainfall.txt");
  Messages.clear();
  int dialogs = 0;
  OnDialog = [&](QDialog&) { ++dialogs; };
  int progressCount = 0;
  QObject::connect(Control<QProgressBar>(Form.get(), "ProgressBar1"), &QProgressBar::valueChanged,
                   Form.get(), [&](int value) { progressCount += value > 0 ? 1 : 0; });
  OnFirstProgress(*Form, [&] {
    for (const char* name : {"BitBtn4", "BitBtn3", "BitBtn2", "BitBtn1", "Button2", "Button7"}) {
      Click(Form.get(), name);
    }
    Click(Form.get(), "Button6");  // HELP
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Form->RunUnderWay());
  });

  ASSERT_TRUE(RunAndWait());
  QTest::qWait(50);  // anything queued would act now

  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(progressCount, 1);  // one element, one run
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_NE(Messages[0].find("1. LOAD DATA FILES"), std::string::npos);
  EXPECT_EQ(Messages[1], " ORVANTE 2010 : simulation terminated NORMALLY !");
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Form->Workflow().State.Catchment);
  for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"}) {
    EXPECT_TRUE(Control<QPushButton>(Form.get(), name)->isEnabled()) << name;
  }
  EXPECT_TRUE(RunAndWait());  // the data are still there: a second run works
  EXPECT_EQ(Messages.back(), " ORVANTE 2010 : simulation terminated NORMALLY !");
}

// CANCEL RUN during the element: the run stops, the window says so, and the output folder
// holds exactly the earlier run's files, whose graphs and reports stay available.
TEST_F(RunTest, CancelStopsARunAndLeavesTheEarlierOutputsIntact) {
  StartForm();
  RunExamplePlanes();
  const auto earlier = FolderFiles(Output());
  LoadFiles(SlowCatchment(), Examples / "rainfall.txt");
  Messages.clear();
  OnFirstProgress(*Form, [&] { Click(Form.get(), "BitBtn5"); });

  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(RunAndWait());

  EXPECT_EQ(Messages, std::vector<std::string>{
                          "ORVANTE 2010: simulation cancelled\r\nThe earlier outputs are kept"});
  const auto now = FolderFiles(Output());
  EXPECT_TRUE(now == earlier) << "the output folder changed";
  EXPECT_FALSE(std::filesystem::exists(Output() / "failed-run"));
  EXPECT_NE(Control<QPlainTextEdit>(Form.get(), "Memo1")->toPlainText().indexOf("cancelled"), -1);
  // Loading new files cleared the earlier run's state; RUN works again.
  EXPECT_TRUE(Control<QPushButton>(Form.get(), "BitBtn3")->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(Form.get(), "BitBtn5")->isEnabled());
}

// While the one element computes, the window's thread keeps serving its events: a 20 ms timer
// fires again and again before the run ends, and the window repaints. A thread held by the run
// would fire it at most once, after the run (a QTimer's missed timeouts collapse into one), so
// the count shows it whatever the machine's load; no wall-clock limit.
TEST_F(RunTest, TheWindowRepaintsDuringARun) {
  StartForm();
  LoadFiles(SlowCatchment(), Examples / "rainfall.txt");
  int ticks = 0;
  int paints = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, Form.get(), [&] {
    ++ticks;
    Form->update();
  });
  struct TPaintCounter : QObject {
    int* Count;
    explicit TPaintCounter(int* count) : Count(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++*Count;
      return false;
    }
  } counter(&paints);
  bool started = false;
  OnFirstProgress(*Form, [&] {
    started = true;
    paints = 0;
    Form->installEventFilter(&counter);
    timer.start();
  });

  ASSERT_TRUE(RunAndWait());
  timer.stop();
  Form->removeEventFilter(&counter);

  ASSERT_TRUE(started);
  EXPECT_GE(ticks, 3) << "the window's thread served no events while the element computed";
  EXPECT_GT(paints, 0);
}

// Under a locale with a decimal comma (as Qt sets it from a German environment), the log and
// the hydrograph files keep their decimal points once the program has set the numbers back.
// Plane 2 without an interrill slope gets the default-slope warning, whose value the log
// writes with a printf pattern: "=0.126", or "=0,126" under the German numeric locale.
TEST_F(RunTest, NumbersKeepTheirPointUnderADecimalCommaLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no German locale (scripts/install-deps.sh generates it)";
  }
  std::ifstream in(Examples / "planes-only" / "catchment.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::istringstream row(lines[4]);
  std::vector<std::string> cells{std::istream_iterator<std::string>(row), {}};
  cells[25] = "0";  // InterrillSlope of plane 2 (rill slope 0.09)
  lines[4].clear();
  for (const std::string& cell : cells) lines[4] += cell + " ";
  const std::filesystem::path catchment = Dir / "no-interrill-slope.txt";
  std::ofstream out(catchment);
  for (const std::string& line : lines) out << line << "\n";
  out.close();

  KeepPointDecimals();
  StartForm();
  LoadFiles(catchment, Examples / "rainfall.txt");
  const bool ran = RunAndWait();
  std::setlocale(LC_ALL, saved.c_str());

  ASSERT_TRUE(ran);
  const std::string log = ReadFile(Output() / "logfile.txt");
  EXPECT_NE(log.find("1.4*rill slope=0.126"), std::string::npos) << log.substr(0, 3000);
  EXPECT_EQ(log.find("0,126"), std::string::npos);
  EXPECT_EQ(ReadFile(Output() / "element-6-hydsed.xls").find(','), std::string::npos);
}

}  // namespace
}  // namespace orvante::gui::testing
