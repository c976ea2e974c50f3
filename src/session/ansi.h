// Conversion between the window's text and the library's 8-bit text in the locale's encoding.
#pragma once

#include <QString>
#include <string>

inline std::string toAnsi(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

inline QString fromAnsi(const char* text) {
  return QString::fromLocal8Bit(text);
}

// Every byte, NUL included.
inline QString fromAnsi(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
