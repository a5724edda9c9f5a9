// orvante-gui-screenshots DOCS CATCHMENT RAINFALL: pictures of the windows for the
// documentation. Run in an installation folder; it starts the real main window there, loads
// the two files through the loading window, runs them and opens the graph window, with the
// dialogs answered in code instead of by a user, and saves what each window shows:
// DOCS/main-window.png (during the run), DOCS/main-window-summary.png (after it, with the
// end-of-run summary), DOCS/loading-window.png, DOCS/graph-window.png (chart, results table
// and catchment diagram coloured by runoff depth) and DOCS/catchment-diagram.png (the
// diagram coloured by sediment yield).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <filesystem>

#include "gui/dialog_hooks.h"
#include "gui/main_form.h"
#include "gui/numeric_locale.h"

namespace {

using orvante::gui::TForm1;

void Click(const QObject* parent, const char* name) {
  if (auto* button = parent->findChild<QAbstractButton*>(name)) button->click();
}

bool Save(QWidget& window, const std::filesystem::path& file) {
  QCoreApplication::processEvents();  // lets the chart lay out its new series
  const bool saved = window.grab().save(QString::fromStdString(file.string()));
  std::printf("%s %s\n", saved ? "wrote" : "could not write", file.string().c_str());
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  orvante::gui::KeepPointDecimals();
  if (argc != 4) {
    std::fprintf(stderr, "usage: orvante-gui-screenshots DOCS CATCHMENT RAINFALL\n");
    return 2;
  }
  const std::filesystem::path docs = std::filesystem::absolute(argv[1]);
  std::deque<std::filesystem::path> files = {std::filesystem::absolute(argv[2]),
                                             std::filesystem::absolute(argv[3])};
  std::filesystem::create_directories(docs);
  bool saved = true;

  orvante::gui::TDialogHooks hooks;
  hooks.Message = [](QWidget*, const QString& text) {
    std::printf("message: %s\n", orvante::gui::DisplayText(text.toStdString()).toUtf8().data());
  };
  hooks.Error = [](QWidget*, const QString& text) {
    std::fprintf(stderr, "error: %s\n", text.toUtf8().data());
  };
  hooks.OpenFile = [&files](QWidget*, const orvante::TOpenDialogRequest&) {
    std::optional<std::filesystem::path> file;
    if (!files.empty()) {
      file = files.front();
      files.pop_front();
    }
    return file;
  };
  hooks.ExecDialog = [&](QDialog& dialog) {
    dialog.show();
    if (dialog.objectName() == "Form2") {
      Click(&dialog, "BitBtn1");
      Click(&dialog, "BitBtn2");
      saved = Save(dialog, docs / "loading-window.png") && saved;
      Click(&dialog, "OKButton");
    } else {
      Click(&dialog, "RadioGroup3Item1");  // rainfall on the right-hand axis
      saved = Save(dialog, docs / "graph-window.png") && saved;
      if (auto* quantity = dialog.findChild<QComboBox*>("DiagramQuantity")) {
        quantity->setCurrentIndex(1);  // sediment yield
      }
      if (auto* diagram = dialog.findChild<QWidget*>("GroupBox2")) {
        saved = Save(*diagram, docs / "catchment-diagram.png") && saved;
      }
      Click(&dialog, "CloseButton");
    }
    dialog.close();
  };
  const orvante::gui::TScopedDialogHooks scoped(hooks);

  TForm1 form(std::filesystem::current_path());
  if (!form.Start()) return 1;
  form.show();
  Click(&form, "BitBtn4");
  // The main window as it looks while the run passes the middle element: saved when the
  // window processes its events after showing that element's progress.
  auto* progress = form.findChild<QProgressBar*>("ProgressBar1");
  bool taken = false;
  QObject::connect(progress, &QProgressBar::valueChanged, &form, [&](int percent) {
    if (percent < 50 || taken) return;
    taken = true;
    QTimer::singleShot(0, &form, [&] { saved = Save(form, docs / "main-window.png") && saved; });
  });
  std::filesystem::remove(docs / "main-window.png");
  QEventLoop loop;
  QObject::connect(&form, &TForm1::RunFinished, &loop, &QEventLoop::quit);
  Click(&form, "BitBtn3");
  if (form.RunUnderWay()) loop.exec();
  saved = Save(form, docs / "main-window-summary.png") && saved;
  Click(&form, "BitBtn2");
  return saved ? 0 : 1;
}
