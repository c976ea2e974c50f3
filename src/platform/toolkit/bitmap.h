// Reading the program's .bmp pictures and its icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace toolkit {

// The Windows bitmap at `path`, or a null picture when it is missing or is no bitmap. The
// usual forms are decoded here; only others go to Qt's own bitmap reader. Neither guesses the
// format from the contents, which would load every image plugin at start-up.
QPixmap readBitmap(const QString& path);

// The icon at `path` (an .ico file), its mask as transparency.
QIcon readIcon(const QString& path);

}  // namespace toolkit
