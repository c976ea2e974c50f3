// The check of the loaded libcurl's version against the versions the library was checked on.
#include <gtest/gtest.h>

#include "platform/inet/curl_assumptions.h"
#include "platform/inet/ftp_transcript.h"

namespace {

using namespace inet::curl_assumptions;

TEST(CurlVersionCheck, OnlyAVersionOutsideTheCheckedOnesGetsALine) {
  struct Row {
    unsigned number;
    const char* text;
    bool noted;
  };
  const Row rows[] = {
      {kFirstCheckedVersion, "first checked", false},
      {kLastCheckedVersion, "last checked", false},
      {kFirstCheckedVersion - 1, "7.88.0", true},  // below
      {0x074400, "7.68.0", true},                  // far below
      {kLastCheckedVersion + 1, "7.88.2", true},   // above
      {0x080B01, "8.11.1", true},                  // far above
  };
  for (const Row& row : rows) {
    const std::string note = versionNote(row.number, row.text);
    EXPECT_EQ(!note.empty(), row.noted) << row.text;
    if (row.noted) {
      EXPECT_NE(note.find(std::string("libcurl ") + row.text), std::string::npos) << note;
      EXPECT_NE(note.find("7.88.1"), std::string::npos) << note;  // what it was checked on
      EXPECT_EQ(note.find('\n'), std::string::npos) << note;      // one line
    }
  }
}

// The line stays beside the exchanges: the last reply, which the user is shown, is the server's.
TEST(CurlVersionCheck, TheTranscriptKeepsTheLineApartFromTheReplies) {
  inet::Transcript transcript;
  transcript.note(versionNote(0x080B01, "8.11.1"));
  transcript.replyLine("220 hello\r\n");
  ASSERT_EQ(transcript.notes().size(), 1u);
  EXPECT_EQ(transcript.lastReply()->text, "220 hello");
  EXPECT_EQ(transcript.exchanges().size(), 1u);
  transcript.clear();
  EXPECT_TRUE(transcript.notes().empty());
}

}  // namespace
