// Positions and sizes in twips, the unit the window's layout is given in (15 per pixel).
#pragma once

#include <QWidget>

namespace toolkit {

constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips) {
  return twips / kTwipsPerPixel;
}

// Places a control on its container; left, top, width and height are twips.
inline void placeTwips(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                      twipsToPixels(height));
}

}  // namespace toolkit
