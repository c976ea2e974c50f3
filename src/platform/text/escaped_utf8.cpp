// Lossless conversion of 8-bit names: UTF-8, with stray bytes kept as lone surrogates.
#include "platform/text/escaped_utf8.h"

namespace {

constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t sequenceLength(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = byte(1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

// The length of the well-formed bytes at the start, converted in one go.
std::size_t wellFormedRun(std::string_view bytes) {
  std::size_t run = 0;
  std::size_t length;
  while (run < bytes.size() && (length = sequenceLength(bytes.substr(run))) != 0) run += length;
  return run;
}

}  // namespace

QString fromAnsi(std::string_view bytes) {
  std::size_t run = wellFormedRun(bytes);
  // The usual name is well-formed throughout: one allocation, no copy into a second string.
  if (run == bytes.size()) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(run));
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (;;) {
    text += QString::fromUtf8(bytes.data(), static_cast<qsizetype>(run));
    if (run == bytes.size()) break;
    text += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[run])));
    bytes.remove_prefix(run + 1);
    run = wellFormedRun(bytes);
  }
  return text;
}

namespace {

// A low surrogate right after a high one is half of a real character, not an escaped byte.
bool isEscapeAt(const QString& text, qsizetype i) {
  return text[i].unicode() >= kFirstEscape && text[i].unicode() <= kLastEscape &&
         (i == 0 || !text[i - 1].isHighSurrogate());
}

}  // namespace

QString withReplacementMarks(const QString& text) {
  QString shown = text;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (isEscapeAt(text, i)) shown[i] = QChar::ReplacementCharacter;
  }
  return shown;
}

std::string toAnsi(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  qsizetype start = 0;  // of the run not yet converted
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const bool escape = i < text.size() && isEscapeAt(text, i);
    if (i < text.size() && !escape) continue;
    bytes += text.mid(start, i - start).toStdString();
    if (escape) bytes += static_cast<char>(text[i].unicode() - 0xDC00);
    start = i + 1;
  }
  return bytes;
}
