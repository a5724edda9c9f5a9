// The numeric locale of the desktop program. QApplication sets the C library's locale from the
// environment, so under a decimal-comma locale (de_DE, fr_FR, it_IT ...) the model's log lines
// written with printf-style patterns would get "0,126" where the files must read "0.126".
// Every program that creates a QApplication calls KeepPointDecimals right after it: numbers in
// every output then keep a point whatever the user's locale (texts, dates and the toolkit's
// own controls keep the user's language).
#pragma once

namespace orvante::gui {

// Sets LC_NUMERIC back to "C" (process-wide: call it before any run starts).
void KeepPointDecimals();

}  // namespace orvante::gui
