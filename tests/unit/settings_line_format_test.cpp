// Unit tests of the saved-login line format reader and writers.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <string>
#include <vector>

#include "settings/line_format.h"

namespace {

using settings::Field;
using settings::FieldReader;

// One field as a short token: N:<number>, Q:<quoted text>, T:<unquoted text>, E (empty).
std::string token(const Field& field) {
  // A number is shown by its value, not its digits, so `+7` becomes N:7. The switch has no
  // default, which lets a compiler warn when a kind is added; Empty leaves it for the return at
  // the end.
  switch (field.kind) {
    case Field::Kind::Number:
      return "N:" + std::to_string(field.number);
    case Field::Kind::Text:
      return (field.quoted ? "Q:" : "T:") + field.text.toStdString();
    case Field::Kind::Empty:
      break;
  }
  return "E";
}

// Ends only if each next() moves the reader on. BinaryGarbageEndsWithoutCrash checks that with a
// bounded loop of its own.
std::vector<std::string> readAll(const QByteArray& bytes) {
  FieldReader reader(bytes);
  std::vector<std::string> tokens;
  while (!reader.atEnd()) tokens.push_back(token(reader.next()));
  return tokens;
}

struct ReadCase {
  const char* name;
  QByteArray bytes;
  std::vector<std::string> fields;
};

// The plain TESTs below share this name but not this class. The table's tests run as
// Table/FieldReaderTest, so the two sets stay apart.
class FieldReaderTest : public testing::TestWithParam<ReadCase> {};

TEST_P(FieldReaderTest, ReadsFields) {
  EXPECT_EQ(readAll(GetParam().bytes), GetParam().fields);
}

// A comma opens another field even right before a line end, so `1,` gives a number and an empty
// field, while a final line end opens none. CR, LF and CR LF each end a line once: in `1\r\r\n`
// the first CR ends the number's line and the CR LF ends an empty one. A quoted value stops at the
// next quote or line end, and the rest of its line is dropped, commas included. Twenty nines don't
// fit 64 bits, so they stay text. Bytes with a NUL need an explicit length.
const ReadCase kReadCases[] = {
    {"EmptyBytes", "", {}},
    {"OneNumber", "1\r\n", {"N:1"}},
    {"NumbersOnLines", "1\r\n2\r\n1\r\n", {"N:1", "N:2", "N:1"}},
    {"QuotedText", "\"abc\"\r\n", {"Q:abc"}},
    {"QuotedEmpty", "\"\"\r\n", {"Q:"}},
    {"QuotedCommasAndSpacesKept", "\"  a, b  \"\r\n", {"Q:  a, b  "}},
    {"SpacesBeforeFieldSkipped", "   \"x\"\r\n  42  \r\n", {"Q:x", "N:42"}},
    {"EmptyLines", "\r\n\r\n", {"E", "E"}},
    {"SpacesOnlyLine", "   \r\n", {"E"}},
    {"SpacesOnlyAtEnd", "1\r\n   ", {"N:1", "E"}},
    {"CommaSeparatedNumbers", "1,2\r\n", {"N:1", "N:2"}},
    {"CommaSeparatedQuoted", "\"a\"  ,\"b\"\r\n", {"Q:a", "Q:b"}},
    {"CommaBeforeLineEnd", "1,\r\n", {"N:1", "E"}},
    {"CommasOnly", ",,\r\n", {"E", "E", "E"}},
    {"UnquotedText", "abc def \r\n", {"T:abc def"}},
    {"DigitsThenLetters", "12x\r\n", {"T:12x"}},
    {"SignedNumbers", "-5\r\n+7\r\n", {"N:-5", "N:7"}},
    {"TooBigForNumber", "99999999999999999999\r\n", {"T:99999999999999999999"}},
    {"MissingFinalLineEnd", "1\r\n\"abc\"", {"N:1", "Q:abc"}},
    {"LfOnlyLines", "\"a\"\n2\n\n", {"Q:a", "N:2", "E"}},
    {"CrOnlyLines", "1\r2\r", {"N:1", "N:2"}},
    {"CrThenCrLf", "1\r\r\n", {"N:1", "E"}},
    {"UnclosedQuoteAtEnd", "\"abc", {"Q:abc"}},
    {"UnclosedQuoteStopsAtLineEnd", "\"abc\r\n\"def\"\r\n", {"Q:abc", "Q:def"}},
    {"QuoteInsideValueDropsTail", "\"ab\"cd\"\r\n\"next\"\r\n", {"Q:ab", "Q:next"}},
    {"QuoteInsideValueDropsCommasToo", "\"ab\"c,d\"\r\n\"next\"\r\n", {"Q:ab", "Q:next"}},
    {"ControlBytesAreText", QByteArray("\x01\x00\xff", 3), {std::string("T:\x01\x00\xff", 5)}},
};

INSTANTIATE_TEST_SUITE_P(Table, FieldReaderTest, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return info.param.name; });

TEST(FieldReaderTest, NumberFieldKeepsItsDigits) {
  FieldReader reader("007\r\n");
  const Field field = reader.next();
  EXPECT_EQ(field.kind, Field::Kind::Number);
  EXPECT_EQ(field.number, 7);
  // The digits are kept because unquoted text may only look like a number: Menu.dat's reader must
  // return the password `0123` with its zero.
  EXPECT_EQ(field.text, "007");
}

TEST(FieldReaderTest, WrittenValuesReadBackUnchanged) {
  // Unquoted, these would be split at commas, lose blanks or turn into numbers. None holds a
  // quote, since the writer doesn't escape one and the reader would stop there.
  const QByteArray values[] = {"", "a,b", "  lead", "trail  ", "1", "-", "x y,z ,", "\xc3\xa4"};
  QByteArray bytes;
  for (const QByteArray& value : values) bytes += settings::quotedLine(value);
  bytes += settings::numberLine(2);
  FieldReader reader(bytes);
  for (const QByteArray& value : values) {
    ASSERT_FALSE(reader.atEnd());
    const Field field = reader.next();
    EXPECT_EQ(field.text, value);
    // The flag is what tells the saved text `1` from the number 1.
    EXPECT_TRUE(field.quoted);
  }
  ASSERT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.next().number, 2);
  EXPECT_TRUE(reader.atEnd());
}

TEST(FieldReaderTest, WritersProduceOneCrLfLinePerValue) {
  EXPECT_EQ(settings::quotedLine("a\"b"), "\"a\"b\"\r\n");  // written unchanged, no escaping
  EXPECT_EQ(settings::numberLine(1), "1\r\n");
  EXPECT_EQ(settings::numberLine(2), "2\r\n");
}

// Every read must consume bytes, so garbage of any kind ends in at most one field per byte.
TEST(FieldReaderTest, BinaryGarbageEndsWithoutCrash) {
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  QRandomGenerator random(20261215);
  const char alphabet[] = {'"', ',', ' ', '\r', '\n', '1', 'a', '\0', '\xff'};
  for (int round = 0; round < 2000; ++round) {
    QByteArray bytes(random.bounded(64), '\0');
    for (char& byte : bytes) {
      // Odd rounds draw from the nine characters above, which hit quotes, commas and line ends
      // often; even rounds draw from all 256 byte values.
      byte = round % 2 ? alphabet[random.bounded(int(sizeof alphabet))]
                       : static_cast<char>(random.bounded(256));
    }
    FieldReader reader(bytes);
    qsizetype fields = 0;
    // Gives up after size + 1 reads, so a reader that stands still fails the assertion below
    // instead of hanging the test.
    while (!reader.atEnd() && fields <= bytes.size()) {
      reader.next();
      ++fields;
    }
    ASSERT_TRUE(reader.atEnd()) << bytes.toHex().toStdString();
  }
}

struct NumberCase {
  const char* name;
  Field field;
  std::optional<long long> number;
};

class NumberOfTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberOfTest, GivesTheNumberAFieldStandsFor) {
  EXPECT_EQ(settings::numberOf(GetParam().field), GetParam().number);
}

// The text cases carry 0 in the number member, so an answer of 1 or 2 can only come from parsing
// the text. Blanks around the digits are allowed; `1.0` isn't a whole number in this format and
// gives none.
const NumberCase kNumberCases[] = {
    {"Number", {Field::Kind::Number, "1", 1}, 1},
    {"QuotedDigits", {Field::Kind::Text, "1", 0, true}, 1},
    {"QuotedDigitsWithSpaces", {Field::Kind::Text, " 2 ", 0, true}, 2},
    {"QuotedWord", {Field::Kind::Text, "one", 0, true}, std::nullopt},
    {"QuotedDecimal", {Field::Kind::Text, "1.0", 0, true}, std::nullopt},
    {"Empty", {}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, NumberOfTest, testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
