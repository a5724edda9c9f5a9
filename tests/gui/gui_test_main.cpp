// The window tests run on Qt's offscreen platform: no display is needed, and the windows are
// still laid out, painted and driven by QTest's mouse clicks.
#include <gtest/gtest.h>

#include <QApplication>

#include "gui/numeric_locale.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  orvante::gui::KeepPointDecimals();  // as the program does after creating its application
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
