// Conversion between the window's text and the library's 8-bit text (UTF-8, as Qt 6 takes the
// locale's encoding on Linux), lossless both ways: a server's name is sent back byte for byte.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Bytes that are no UTF-8 become U+DC80..U+DCFF, one each (Python's "surrogateescape"): they
// show as replacement characters, two names that differ only in them stay two, and toAnsi
// turns them back into the same bytes.
QString fromAnsi(std::string_view bytes);
std::string toAnsi(const QString& text);

// A lossless text as a person reads it: each escaped byte shows as U+FFFD.
QString withReplacementMarks(const QString& text);

inline QString fromAnsi(const char* text) {
  return fromAnsi(std::string_view(text));
}

// Every byte, NUL included.
inline QString fromAnsi(const std::string& text) {
  return fromAnsi(std::string_view(text));
}
