// The line format shared by CheckValue.dat and Menu.dat: one quoted text or plain number per line.
#pragma once

#include <QByteArray>
#include <optional>

namespace settings {

struct Field {
  enum class Kind { Text, Number, Empty };
  Kind kind = Kind::Empty;
  QByteArray text;  // the field's bytes; for a number, the digits as they stood in the file
  long long number = 0;
  bool quoted = false;
};

// A text value between double quotes, nothing escaped, then CR LF. The format has no way to
// carry a double quote or a line break inside a value; such text is still written unchanged.
QByteArray quotedLine(const QByteArray& text);
QByteArray numberLine(long long value);  // plain decimal digits, then CR LF

// The number a field stands for: a number field's value, or the number a text field spells
// (so a quoted "1" counts as 1). Empty fields and text that is no whole number give nothing.
std::optional<long long> numberOf(const Field& field);

// Reads fields one after the other. Decisions beyond the basic rules:
// - CR LF, a lone LF and a lone CR each end a line.
// - A quoted field ends at its closing quote, or at the end of its line when the quote is
//   never closed: nothing on one line can swallow the next line.
// - After a closing quote, spaces and then a comma or line end close the field as usual.
//   Anything else there means the value held a double quote: the rest of that line is dropped,
//   so the value loses its tail but the next line is still read as the next field.
// - An unquoted field loses the spaces at its end; it is a number when it is an optional sign
//   and decimal digits that fit in a long long, text otherwise.
// - Spaces alone up to a line end, a comma or the end of the bytes make an empty field.
class FieldReader {
 public:
  explicit FieldReader(QByteArray bytes);
  bool atEnd() const;  // no bytes remain
  Field next();        // precondition: !atEnd(); always consumes at least one byte

 private:
  bool atLineEnd() const;
  void consumeLineEnd();
  void skipSpaces();
  void closeQuotedField();
  Field readQuoted();
  Field readUnquoted();

  QByteArray bytes_;
  qsizetype position_ = 0;
};

}  // namespace settings
