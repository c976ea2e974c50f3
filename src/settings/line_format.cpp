// Reading and writing the one-value-per-line format of the saved-login files.
#include "settings/line_format.h"

#include <utility>

namespace settings {

namespace {

bool isLineEndByte(char byte) {
  return byte == '\r' || byte == '\n';
}

// Accepts one optional sign and then at least one digit: "-12" passes, while "", "+" and "1 2" do
// not.
bool isWholeNumber(const QByteArray& text) {
  qsizetype first = (text.startsWith('+') || text.startsWith('-')) ? 1 : 0;
  if (first == text.size()) return false;
  for (qsizetype i = first; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

std::optional<long long> parseNumber(const QByteArray& text) {
  QByteArray trimmed = text;
  while (trimmed.startsWith(' ')) trimmed.remove(0, 1);
  while (trimmed.endsWith(' ')) trimmed.chop(1);
  if (!isWholeNumber(trimmed)) return std::nullopt;
  bool fits = false;
  // The digit check sets no limit on length, so "9223372036854775808", one above the largest long
  // long, passes it and is turned down here.
  const long long value = trimmed.toLongLong(&fits, 10);
  if (!fits) return std::nullopt;
  return value;
}

}  // namespace

QByteArray quotedLine(const QByteArray& text) {
  return '"' + text + "\"\r\n";
}

QByteArray numberLine(long long value) {
  return QByteArray::number(value) + "\r\n";
}

std::optional<long long> numberOf(const Field& field) {
  switch (field.kind) {
    case Field::Kind::Number:
      return field.number;
    case Field::Kind::Text:
      // Spaces around the digits are dropped on the way, so a quoted " 1 " counts as 1 too.
      return parseNumber(field.text);
    case Field::Kind::Empty:
      break;
  }
  return std::nullopt;
}

FieldReader::FieldReader(QByteArray bytes) : bytes_(std::move(bytes)) {}

bool FieldReader::atEnd() const {
  return position_ >= bytes_.size();
}

bool FieldReader::atLineEnd() const {
  return !atEnd() && isLineEndByte(bytes_[position_]);
}

// Callers come here at a line end or at the end of the bytes, since the first byte is taken
// without a look at what it is. CR LF goes as one line end, but CR CR is two, and the second then
// reads as an empty field.
void FieldReader::consumeLineEnd() {
  if (atEnd()) return;
  const char first = bytes_[position_++];
  if (first == '\r' && !atEnd() && bytes_[position_] == '\n') ++position_;
}

void FieldReader::skipSpaces() {
  while (!atEnd() && bytes_[position_] == ' ') ++position_;
}

Field FieldReader::next() {
  skipSpaces();
  if (atEnd()) return Field{};
  if (atLineEnd()) {
    // A blank line therefore counts as one empty field, which keeps later fields in their
    // positions.
    consumeLineEnd();
    return Field{};
  }
  if (bytes_[position_] == '"') return readQuoted();
  return readUnquoted();
}

Field FieldReader::readQuoted() {
  // Steps over the opening quote first, so the field starts after it.
  const qsizetype start = ++position_;
  while (!atEnd() && bytes_[position_] != '"' && !atLineEnd()) ++position_;
  // The kind is Text even for digits or nothing between the quotes; numberOf is what turns a
  // quoted "1" into a number.
  Field field{Field::Kind::Text, bytes_.mid(start, position_ - start), 0, true};
  if (!atEnd() && bytes_[position_] == '"') {
    ++position_;
    closeQuotedField();
  } else {
    consumeLineEnd();
  }
  return field;
}

void FieldReader::closeQuotedField() {
  skipSpaces();
  if (atEnd()) return;
  // In "a","b" the comma only separates: next() starts at the second quote. When a line end
  // follows the comma instead, next() finds it and gives an empty field.
  if (bytes_[position_] == ',') {
    ++position_;
    return;
  }
  // The value held a double quote: what stood after it on this line is lost.
  while (!atEnd() && !atLineEnd()) ++position_;
  consumeLineEnd();
}

Field FieldReader::readUnquoted() {
  const qsizetype start = position_;
  while (!atEnd() && bytes_[position_] != ',' && !atLineEnd()) ++position_;
  QByteArray text = bytes_.mid(start, position_ - start);
  if (!atEnd() && bytes_[position_] == ',') {
    // Only the comma is taken here, so the rest of the line is left for next(). "12 ,x" gives the
    // number 12, then the text x.
    ++position_;
  } else {
    consumeLineEnd();
  }
  while (text.endsWith(' ')) text.chop(1);
  // Leading spaces are already gone, so this is the case of a comma standing where the field
  // should begin.
  if (text.isEmpty()) return Field{};
  // The text is kept beside the value: "007" has the number 7 but still the text "007", for
  // readers that want the bytes.
  if (const auto number = parseNumber(text)) return Field{Field::Kind::Number, text, *number};
  return Field{Field::Kind::Text, text};
}

}  // namespace settings
