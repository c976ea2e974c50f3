// Conversion between the window's text and the library's 8-bit text.
#pragma once

#include <QString>
#include <string>

// Qt's 8-bit text on Linux is UTF-8 whatever the locale says (what toLocal8Bit and
// fromLocal8Bit are documented to do there); naming UTF-8 saves fromLocal8Bit's extra copy of
// every name of a large listing.

inline std::string toAnsi(const QString& text) {
  return text.toUtf8().toStdString();
}

inline QString fromAnsi(const char* text) {
  return QString::fromUtf8(text);
}
