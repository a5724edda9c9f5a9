// The C numeric locale after QApplication has set the environment's (see numeric_locale.h).
#include "gui/numeric_locale.h"

#include <clocale>

namespace orvante::gui {

void KeepPointDecimals() {
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace orvante::gui
