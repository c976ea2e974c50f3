// Reading the program's .bmp pictures and its icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace toolkit {

// The Windows bitmap at `path`, or a null picture when it is missing or is no bitmap.
QPixmap readBitmap(const QString& path);

// The icon at `path`, an .ico file (its mask as transparency) or, with `format` "png", a PNG
// file; a null icon when it is missing or is not in that format.
QIcon readIcon(const QString& path, const char* format = "ico");

}  // namespace toolkit
