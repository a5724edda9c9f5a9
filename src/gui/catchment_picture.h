// The main window's picture (Image1): a small catchment drawn in code, with rain falling on
// two hillslopes that drain into a channel. Nothing is read from an image file.
#pragma once

#include <QPixmap>

namespace orvante::gui {

QPixmap CatchmentPicture(int width, int height);

}  // namespace orvante::gui
