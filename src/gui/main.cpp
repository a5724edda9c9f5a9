// orvante-gui: the desktop program. The working directory at start-up is the installation
// folder (converter, archiver, plotter, output/); the main window checks it, and the program
// ends at once when anything is missing.
#include <QApplication>
#include <QScreen>

#include "gui/main_form.h"
#include "gui/numeric_locale.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  orvante::gui::KeepPointDecimals();
  orvante::gui::TForm1 form(std::filesystem::current_path());
  if (!form.Start()) return 1;
  form.move(form.screen()->availableGeometry().center() - form.rect().center());
  form.show();
  return application.exec();
}
