// Test support for the windows: an installation folder (our converter, the system's zip and
// gnuplot, the exclusion list we ship, output/), the main window started in it, and the
// dialog stubs: message boxes and error dialogs are recorded, file dialogs answered from a
// queue of replies, and a modal window (loading or graph window) is shown and handed to the
// test's script of clicks instead of blocking. A run computes on its worker thread while the
// test's event loop turns (RunAndWait).
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <deque>
#include <fstream>
#include <memory>

#include "gui/dialog_hooks.h"
#include "gui/main_form.h"
#include "support/installation.h"
#include "support/sim_fixture.h"

namespace orvante::gui::testing {

using orvante::testing::ReadFile;
using orvante::testing::TempDir;

inline const std::filesystem::path Examples =
    std::filesystem::path(ORVANTE_SOURCE_DIR) / "examples" / "stress";

// The named child of `parent`; fails the test when there is none.
template <typename T>
T* Control(const QObject* parent, const char* name) {
  T* control = parent->findChild<T*>(name);
  EXPECT_NE(control, nullptr) << "no control " << name;
  return control;
}

inline void Click(const QObject* parent, const char* name) {
  if (auto* button = Control<QAbstractButton>(parent, name)) {
    QTest::mouseClick(button, Qt::LeftButton);
  }
}

class GuiTest : public ::testing::Test {
 protected:
  GuiTest() : StartDir(Dir / "Orvante 2010") {
    orvante::testing::MakeInstallation(StartDir);
    Form = std::make_unique<TForm1>(StartDir);
  }

  // Starts the main window and shows it.
  void StartForm() {
    ASSERT_TRUE(Form->Start());
    Form->show();
  }

  // Loads the two files through the loading window's buttons and closes it with OK.
  void LoadFiles(const std::filesystem::path& catchment, const std::filesystem::path& rainfall) {
    Replies = {catchment, rainfall};
    OnDialog = [](QDialog& dialog) {
      Click(&dialog, "BitBtn1");
      Click(&dialog, "BitBtn2");
      Click(&dialog, "OKButton");
    };
    Click(Form.get(), "BitBtn4");
    OnDialog = nullptr;
  }

  // Clicks RUN SIMULATION and turns the event loop until the run has ended; false when no
  // run started or it did not end within a minute.
  bool RunAndWait() {
    QSignalSpy finished(Form.get(), &TForm1::RunFinished);
    Click(Form.get(), "BitBtn3");
    if (!Form->RunUnderWay()) return false;
    return finished.wait(60000);
  }

  // Loads the five example planes and runs them.
  void RunExamplePlanes() {
    LoadFiles(Examples / "planes-only" / "catchment.txt", Examples / "rainfall.txt");
    ASSERT_TRUE(RunAndWait());
    ASSERT_EQ(Messages.back(), " ORVANTE 2010 : simulation terminated NORMALLY !");
    Messages.clear();
  }

  // A catchment of one rilled plane (element 3 of the example) at a 0.24 s time step (30,000
  // steps): its one element computes for about 0.45 s of processor time, long enough to act
  // during it.
  std::filesystem::path SlowCatchment() {
    std::ifstream in(Examples / "planes-only" / "catchment.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::filesystem::path file = Dir / "slow-catchment.txt";
    std::ofstream(file) << lines[0] << "\n0 40 120 18 0.004 0 2 2 0 0\n"
                        << lines[2] << "\n"
                        << lines[5] << "\n";
    return file;
  }

  std::filesystem::path Output() const { return StartDir / "output"; }

  TempDir Dir;
  std::filesystem::path StartDir;
  std::vector<std::string> Messages;
  std::vector<std::string> Errors;
  std::vector<TOpenDialogRequest> Requests;
  std::deque<std::optional<std::filesystem::path>> Replies;  // with none left: cancelled
  std::function<void(QDialog&)> OnDialog;  // the user's clicks while a window is open
  TScopedDialogHooks Hooks{TDialogHooks{
      [this](QWidget*, const QString& text) { Messages.push_back(text.toStdString()); },
      [this](QWidget*, const TOpenDialogRequest& request) {
        Requests.push_back(request);
        std::optional<std::filesystem::path> reply;
        if (!Replies.empty()) {
          reply = Replies.front();
          Replies.pop_front();
        }
        return reply;
      },
      [this](QWidget*, const QString& text) { Errors.push_back(text.toStdString()); },
      [this](QDialog& dialog) {
        dialog.show();
        if (OnDialog) OnDialog(dialog);
        dialog.close();
      }}};
  std::unique_ptr<TForm1> Form;
};

}  // namespace orvante::gui::testing
