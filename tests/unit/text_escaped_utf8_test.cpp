// The window's text <-> the library's bytes: lossless both ways, whatever the server sent.
#include <gtest/gtest.h>

#include "platform/text/escaped_utf8.h"

namespace {

using namespace std::string_literals;

// The round trip starts from bytes, so it shows that fromAnsi keeps ill-formed input apart instead
// of merging it into one replacement character.
TEST(EscapedUtf8Test, EveryByteSequenceComesBackAsItWent) {
  // The s suffix on the NUL case keeps the bytes after the NUL; a plain literal would end there.
  const std::string cases[] = {
      "plain",
      "caf\xc3\xa9",
      "caf\xe9",
      "caf\xe8",
      "\xf0\x9f\x93\x81 folder",
      "\xed\xa0\x80 surrogate",
      "\xc0\xaf overlong",
      "\xe2\x82 cut",
      "\xff\xfe",
      "nul\0inside"s,
      "\xf4\x90\x80\x80 past U+10FFFF",
      std::string(300, 'x'),
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(toAnsi(fromAnsi(bytes)), bytes) << bytes;
  }
}

TEST(EscapedUtf8Test, UnicodeReadsAsItselfAndStrayBytesStayApart) {
  EXPECT_EQ(fromAnsi("caf\xc3\xa9"s), QStringLiteral("caf\u00e9"));
  EXPECT_NE(fromAnsi("caf\xe9"s), fromAnsi("caf\xe8"s));
  // Three letters and one unit for the stray byte make 4.
  EXPECT_EQ(fromAnsi("caf\xe9"s).size(), 4);
  EXPECT_EQ(toAnsi(QStringLiteral("caf\u00e9 \U0001F4C1")), "caf\xc3\xa9 \xf0\x9f\x93\x81");
}

}  // namespace
