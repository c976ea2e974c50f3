// Reading the program's .bmp pictures.
#pragma once

#include <QPixmap>
#include <QString>

namespace toolkit {

// The Windows bitmap at `path`, or a null picture when it is missing or is no bitmap. Only
// Qt's own bitmap reader is asked: guessing the format from the contents would load every
// image plugin at start-up first.
QPixmap readBitmap(const QString& path);

}  // namespace toolkit
