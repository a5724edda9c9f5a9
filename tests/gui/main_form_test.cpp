// The main window and the loading window driven by mouse clicks: start-up texts and button
// states, the installation check, loading the example spreadsheets, an error while loading,
// a whole run with its progress, locked buttons and archive, and the reports.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <fstream>

#include "gui_fixture.h"
#include "services/file_operations.h"

namespace orvante::gui::testing {
namespace {

// An absent label gives an empty string instead of a null dereference, so a comparison with
// non-empty text fails with a message and the test goes on.
std::string Text(const QObject* parent, const char* name) {
  if (auto* label = Control<QLabel>(parent, name)) return label->text().toStdString();
  return {};
}

// An absent widget counts as disabled. Qt's isEnabled() reports the effective state, so a button
// inside a disabled parent gives false too.
bool Enabled(const QObject* parent, const char* name) {
  auto* widget = Control<QWidget>(parent, name);
  return widget && widget->isEnabled();
}

using MainFormTest = GuiTest;

TEST_F(MainFormTest, StartsWithItsTextsAndOnlyLoadEnabled) {
  StartForm();

  // A successful start is silent: the installation check puts up a message when it fails, as the
  // missing-folder test below shows.
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Form->windowTitle(), "ORVANTE2010");
  EXPECT_EQ(Form->minimumSize(), Form->maximumSize());  // fixed size
  // Texts are compared character for character, including the double blank in "RAINFALL  FILE" and
  // the trailing blank of Label14. The empty entries are labels that must start blank.
  const std::vector<std::pair<const char*, const char*>> texts = {
      {"Label1", "ORVANTE2010"},
      {"Label16", "EXPERIMENTAL Version"},
      {"Label6", "CATCHMENT FILE: not loaded !"},
      {"Label7", "RAINFALL  FILE: not loaded !"},
      {"Label8", "SIMULATION: not performed !"},
      {"Label11", "Overall Progress"},
      {"Label13", "0 %"},
      {"Label12", "100 %"},
      {"Label14", "Element No. "},
      {"Label2", ""},
      {"Label3", ""},
      {"Label4", ""},
      {"Label5", ""},
      {"Label15", ""}};
  for (const auto& [name, text] : texts) EXPECT_EQ(Text(Form.get(), name), text) << name;
  EXPECT_FALSE(Control<QLabel>(Form.get(), "Image1")->pixmap().isNull());

  // Caption, hint and state of every button.
  const struct {
    const char* Name;
    const char* Caption;
    const char* Hint;
    bool Enabled;
  } buttons[] = {
      {"BitBtn4", "LOAD DATA FILES", "", true},
      {"BitBtn3", "RUN SIMULATION", "", false},
      {"BitBtn2", "WIEW RESULTS", "", false},
      {"BitBtn1", "GENERATE REPORT", "", false},
      {"BitBtn5", "CANCEL RUN", "STOPS THE RUN; THE EARLIER OUTPUTS ARE KEPT", false},
      {"Button2", "GENERAL SETUP", "CHANGES GENERAL  SIMULATION SETUP", true},
      {"Button6", "HELP", "ON-LINE HELP ( BY html BROWSER)", true},
      {"Button7", "EXIT", "TERMINATE THE PROGRAM", true},
      {"Button8", "Credits", "ALL THE CREDITS OF THE PRESENTS RELEASE OF\nORVANTE2007", true}};
  // The ASSERT on the pointer ends the test at a missing button, before the lines after it would
  // dereference null.
  for (const auto& b : buttons) {
    auto* button = Control<QPushButton>(Form.get(), b.Name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), b.Caption);
    EXPECT_EQ(button->toolTip().toStdString(), b.Hint) << b.Name;
    EXPECT_EQ(button->isEnabled(), b.Enabled) << b.Name;
  }

  // The memo starts blank because it takes the end-of-run summary, and no run has been made yet.
  EXPECT_TRUE(Control<QPlainTextEdit>(Form.get(), "Memo1")->toPlainText().isEmpty());

  // HELP, GENERAL SETUP and Credits each say something useful.
  Click(Form.get(), "Button6");
  // The click order fixes the indices used below: help is Messages[0] and the credits are
  // Messages[1]. The size is asserted first so that neither index can run past the end.
  Click(Form.get(), "Button8");
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_NE(Messages[0].find("1. LOAD DATA FILES"), std::string::npos) << Messages[0];
  EXPECT_NE(Messages[0].find((StartDir / "docs" / "desktop.md").string()), std::string::npos);
  EXPECT_NE(Messages[1].find("Parlange and Smith (1978)"), std::string::npos) << Messages[1];
  EXPECT_NE(Messages[1].find("Qt 6"), std::string::npos);
  // GENERAL SETUP: the set-up text and the run settings, shown as the workflow holds them
  // (the model's defaults at first) and kept only with OK.
  const TModelOptions defaults;
  // Picks a value that differs from the default whichever that is: Original if the default is
  // Stable, otherwise Stable. Were it equal to the default, the check after the dialog could not
  // tell a kept choice from a dropped one.
  const TSedimentExchange other = defaults.SedimentExchange == TSedimentExchange::Stable
                                      ? TSedimentExchange::Original
                                      : TSedimentExchange::Stable;
  // The pass without OK has to come first. It must leave the settings untouched, so the second
  // pass finds the defaults in the dialog again; in the reverse order the check box would already
  // be ticked and the isChecked() expectation would fail.
  for (const bool ok : {false, true}) {
    OnDialog = [&](QDialog& dialog) {
      EXPECT_EQ(dialog.objectName(), "Form4");
      EXPECT_NE(Text(&dialog, "Label1").find("No catchment is loaded"), std::string::npos);
      auto* exchange = Control<QComboBox>(&dialog, "ComboBox1");
      EXPECT_EQ(exchange->currentText().toStdString(),
                SedimentExchangeName(defaults.SedimentExchange));
      // The choice is made by text: a combo box that is not editable ignores a text matching none
      // of its items, so SedimentExchangeName must give the item's exact wording.
      exchange->setCurrentText(QString::fromUtf8(SedimentExchangeName(other).data()));
      auto* keep = Control<QCheckBox>(&dialog, "CheckBox1");
      EXPECT_FALSE(keep->isChecked());
      keep->setChecked(true);
      // Without OK the handler returns with both edits made but unconfirmed, which is the case
      // where they have to be dropped.
      if (ok) Click(&dialog, "OKButton");
    };
    // The settings are read straight after this click, so the dialog has to be opened, handled and
    // closed before Click returns.
    Click(Form.get(), "Button2");
    const TModelOptions& kept = Form->Workflow().State.Settings.Model;
    // The expected value is the loop variable itself: false after the pass without OK, true after
    // the pass with it.
    EXPECT_EQ(kept.KeepFilledRills, ok);
    EXPECT_EQ(kept.SedimentExchange, ok ? other : defaults.SedimentExchange);
    // The handler leaves this setting alone, so it must come through both passes unchanged; OK may
    // not reset what was not edited.
    EXPECT_TRUE(kept.InputCheck);
  }
}

TEST_F(MainFormTest, MissingOutputFolderIsReportedAndTheWindowCloses) {
  // The folder has to go before Start(), which makes the check. std::filesystem::remove deletes a
  // directory only when it is empty and throws otherwise.
  std::filesystem::remove(Output());

  // Start() is called directly here because its false result is part of what is tested.
  EXPECT_FALSE(Form->Start());

  EXPECT_EQ(Messages, std::vector<std::string>{
                          " The directory ..\\OUTPUT  not found in the Orvante installation "
                          "directory\r\n The program cannot be executed...correctly.. so WILL "
                          "BE CLOSED"});
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(MainFormTest, LoadingBothExampleSpreadsheetsEnablesRun) {
  StartForm();
  // The example spreadsheets in examples/stress/.
  const std::filesystem::path catchment = Examples / "catchment.xls";
  const std::filesystem::path rainfall = Examples / "rainfall.ods";
  // The replies are in click order, catchment first and rainfall second; swapping the two clicks
  // in the handler would hand each loader the other's file.
  Replies = {catchment, rainfall};
  OnDialog = [&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "ORVANTE2010 Loading Data Files for Simulation");
    EXPECT_EQ(Text(&dialog, "Label3"), "NOT LOADED");
    EXPECT_EQ(Text(&dialog, "Label4"), "NOT LOADED");
    EXPECT_EQ(Text(&dialog, "Label1"), "Catchment structure and simulation data file ");
    EXPECT_EQ(Text(&dialog, "Label2"), "Rainfall event data file");
    for (const auto& [name, caption] :
         std::vector<std::pair<const char*, const char*>>{{"BitBtn1", "Load catchment"},
                                                          {"BitBtn3", "check catchment"},
                                                          {"BitBtn2", "Load Rainfall"},
                                                          {"OKButton", "&OK"},
                                                          {"CancelButton", "Annulla"},
                                                          {"HelpButton", "&Aiuto"}}) {
      EXPECT_EQ(Control<QPushButton>(&dialog, name)->text().toStdString(), caption);
    }

    // The status and the path are checked right after the click, so loading has to be finished
    // when Click returns, before OK is pressed.
    Click(&dialog, "BitBtn1");
    EXPECT_EQ(Text(&dialog, "Label3"), "LOADED");
    EXPECT_EQ(Control<QLineEdit>(&dialog, "Edit1")->text().toStdString(), catchment.string());
    Click(&dialog, "BitBtn2");
    EXPECT_EQ(Text(&dialog, "Label4"), "LOADED");
    EXPECT_EQ(Control<QLineEdit>(&dialog, "Edit2")->text().toStdString(), rainfall.string());
    Click(&dialog, "OKButton");
  };

  Click(Form.get(), "BitBtn4");

  // GoogleTest evaluates the streamed part only when the expectation fails, so front() is not
  // called on an empty list.
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(Messages, std::vector<std::string>{
                          "DATA FILES LOADED CORRECTLY\r\nTHE SIMULATION CAN PROCEED.."});
  EXPECT_TRUE(Enabled(Form.get(), "BitBtn3"));
  // Results and report need a finished run, so loading alone must leave both buttons disabled.
  EXPECT_FALSE(Enabled(Form.get(), "BitBtn2"));
  EXPECT_FALSE(Enabled(Form.get(), "BitBtn1"));
  EXPECT_EQ(Text(Form.get(), "Label6"), "CATCHMENT FILE: loaded !");
  // The text differs from the start-up one, which ends in " !", so this also shows that loading
  // rewrote the label.
  EXPECT_EQ(Text(Form.get(), "Label8"), "SIMULATION: not performed");
  ASSERT_EQ(Requests.size(), 2u);
  EXPECT_EQ(Requests[0].Title, "Catchment/Simulation data structire loading");
  EXPECT_EQ(Requests[0].Filter,
            "catchment (*.xls;*.xlsx;*.ods;*.csv)|*.xls;*.xlsx;*.ods;*.csv|anyfile |*.*");
  EXPECT_EQ(Requests[1].Title, "Rainfall event data loading");
  EXPECT_EQ(Requests[1].Filter,
            "rainfall (*.xls;*.xlsx;*.ods;*.csv)|*.xls;*.xlsx;*.ods;*.csv|anyfile |*.*");
  // Looks past the window's texts: the parsed catchment must have reached the workflow's state
  // with its seven elements.
  EXPECT_EQ(Form->Workflow().State.Catchment->TCatchmentRec.ElementCount, 7);
}

// A file the reader rejects: the error dialog shows the reader's text, the loading window
// stays open with its status as it was, and cancelling it aborts the load.
TEST_F(MainFormTest, AnErrorWhileLoadingIsShownAndTheWindowStaysAsItWas) {
  StartForm();
  const std::filesystem::path broken = Dir / "broken.txt";
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // before the loader opens it.
  std::ofstream(broken) << "title\nnot a header at all\n";
  Replies = {broken};
  OnDialog = [&](QDialog& dialog) {
    Click(&dialog, "BitBtn1");
    // Inside the lambda an ASSERT leaves just the handler, not the test. It protects the Errors[0]
    // access on the next line.
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_FALSE(Errors[0].empty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Text(&dialog, "Label3"), "NOT LOADED");
    Click(&dialog, "CancelButton");
  };

  Click(Form.get(), "BitBtn4");

  EXPECT_EQ(Messages, std::vector<std::string>{
                          "Loading of Data files aborted ...\r\nSimulation can't proceed"});
  EXPECT_FALSE(Enabled(Form.get(), "BitBtn3"));
}

// A whole run of the five example planes: while it is under way only CANCEL RUN, HELP and
// Credits work and the window cannot be closed; it ends with the NORMALLY message, the
// progress bar at 100, the end-of-run summary and the archive of the outputs.
TEST_F(MainFormTest, RunEndsNormallyWithFullProgressSummaryAndArchive) {
  StartForm();
  LoadFiles(Examples / "planes-only" / "catchment.txt", Examples / "rainfall.txt");
  // Drops what loading left in the list, so that the comparison after the run sees the run's own
  // messages alone.
  Messages.clear();
  auto* progress = Control<QProgressBar>(Form.get(), "ProgressBar1");
  std::vector<int> progressValues;
  std::vector<std::string> elementNumbers;
  QObject::connect(progress, &QProgressBar::valueChanged, Form.get(), [&](int value) {
    if (value == 0) return;  // the bar set back as the run starts
    progressValues.push_back(value);
    // The label is read at the moment the bar moves, so the form must set the element number
    // before it advances the progress.
    elementNumbers.push_back(Text(Form.get(), "Label15"));
    // The button and close checks below run once, at the first non-zero value; later values are
    // just recorded.
    if (progressValues.size() > 1) return;
    for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "Button2", "Button7"}) {
      EXPECT_FALSE(Enabled(Form.get(), name)) << name << " enabled during the run";
    }
    for (const char* name : {"BitBtn5", "Button6", "Button8"}) {
      EXPECT_TRUE(Enabled(Form.get(), name)) << name << " disabled during the run";
    }
    // close() returns false when the window refuses the close event, which is how a close during
    // the run must end.
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Form->isVisible());
  });

  ASSERT_TRUE(RunAndWait());

  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(Messages, std::vector<std::string>{" ORVANTE 2010 : simulation terminated NORMALLY !"});
  EXPECT_EQ(progressValues.size(), 5u) << ReadFile(Output() / "logfile.txt");  // once per element
  EXPECT_EQ(progress->value(), 100);
  // The element number shown is the element's own (the planes are numbered 1, 2, 3, 5, 6).
  EXPECT_EQ(elementNumbers, (std::vector<std::string>{"1", "2", "3", "5", "6"}));
  EXPECT_EQ(Text(Form.get(), "Label8"), "SIMULATION: completed");
  for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "Button7"}) {
    EXPECT_TRUE(Enabled(Form.get(), name)) << name;
  }
  EXPECT_FALSE(Enabled(Form.get(), "BitBtn5"));
  // Output files carry the element's own number: the fifth plane is numbered 6, so the name has 6
  // and not 5.
  EXPECT_TRUE(std::filesystem::exists(Output() / "element-6-hydsed.xls"));
  // A double negative: at least one file matching the pattern must exist.
  EXPECT_FALSE(NoFileMatches(Output(), "simulation*.zip"));
  // The summary: what the command line prints, and the sediment yield at the outlet.
  const std::string summary =
      Control<QPlainTextEdit>(Form.get(), "Memo1")->toPlainText().toStdString();
  for (const char* part : {"terminated NORMALLY", "  rainfall      29.065", "  balance error ",
                           "Sediment yield at the outlet (element 6): "}) {
    EXPECT_NE(summary.find(part), std::string::npos) << part << " not in\n" << summary;
  }
}

TEST_F(MainFormTest, GenerateReportWritesBothReports) {
  StartForm();
  // The message list compared below holds nothing but the report's text, so this helper has to
  // leave Messages empty after its run.
  RunExamplePlanes();

  Click(Form.get(), "BitBtn1");

  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(Messages, std::vector<std::string>{
                          "Report of the simulation generated... \r\nTEXT REPORT  file: "
                          "Orvante2010_static_output.txt\r\nTABLE REPORT file: "
                          "Orvante2010_static_output_table.xls\r\nThe Files have been saved in   "
                          "..\\OUTPUT  directory"});
  EXPECT_FALSE(ReadFile(Output() / "Orvante2010_static_output.txt").empty());
  // substr(0, 2) of an empty string is an empty string, so a missing or blank table fails the
  // comparison instead of throwing.
  EXPECT_EQ(ReadFile(Output() / "Orvante2010_static_output_table.xls").substr(0, 2), "ID");
}

TEST_F(MainFormTest, ExitEndsTheProgramAndFreesTheData) {
  StartForm();
  // A run is made first so that there is both a catchment and a last run to free; otherwise the
  // two state checks would prove nothing.
  RunExamplePlanes();

  Click(Form.get(), "Button7");

  EXPECT_FALSE(Form->isVisible());
  // The form object outlives its closed window, so its workflow can still be asked whether the
  // data are gone.
  EXPECT_FALSE(Form->Workflow().State.LastRun);
  EXPECT_FALSE(Form->Workflow().State.Catchment);
}

}  // namespace
}  // namespace orvante::gui::testing
