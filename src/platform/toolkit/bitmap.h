// Reading the program's .bmp pictures and its icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace toolkit {

// The Windows bitmap at `path`, or a null picture when it is missing or is no bitmap.
QPixmap readBitmap(const QString& path);

// The icon at `path` (an .ico file), its mask as transparency; a null icon when it is missing
// or is no icon.
QIcon readIcon(const QString& path);

}  // namespace toolkit
