// The TLS a new control connection asks for, and what a log-in showed of the server's TLS.
#include <gtest/gtest.h>

#include "platform/inet/tls_level.h"

namespace inet {
namespace {

struct LevelRow {
  TlsMode mode;
  TlsSeen seen;
  TlsLevel level;
};

// A server with a record (pinned, or verified before), or implicit TLS, demands TLS on every
// connection; one without may go on in clear only before anything was seen of it.
TEST(TlsLevelTest, NewConnectionsDemandTlsOnceItWasSeenOrRecorded) {
  const LevelRow rows[] = {
      {TlsMode::Offered, TlsSeen::NotYet, TlsLevel::Try},
      {TlsMode::Offered, TlsSeen::Clear, TlsLevel::None},
      {TlsMode::Offered, TlsSeen::CommandsOnly, TlsLevel::Control},
      {TlsMode::Offered, TlsSeen::Full, TlsLevel::All},
      {TlsMode::Required, TlsSeen::NotYet, TlsLevel::All},
      {TlsMode::Required, TlsSeen::Full, TlsLevel::All},
      {TlsMode::Implicit, TlsSeen::NotYet, TlsLevel::All},
      {TlsMode::Implicit, TlsSeen::Full, TlsLevel::All},
  };
  for (const LevelRow& row : rows) {
    EXPECT_EQ(levelForNewConnection(row.mode, row.seen), row.level)
        << static_cast<int>(row.mode) << " " << static_cast<int>(row.seen);
  }
}

Transcript transcriptOf(const std::vector<std::pair<std::string, std::string>>& exchanges) {
  Transcript transcript;
  transcript.replyLine("220 hello\r\n");
  for (const auto& [command, reply] : exchanges) {
    (void)transcript.commandBytesSent(command + "\r\n");
    transcript.replyLine(reply + "\r\n");
  }
  return transcript;
}

struct SeenRow {
  const char* what;
  TlsMode mode;
  std::vector<std::pair<std::string, std::string>> exchanges;
  TlsSeen seen;
};

TEST(TlsLevelTest, TheLogInTellsWhatTheServerTookOfTls) {
  const std::pair<std::string, std::string> user{"USER u", "331 ok"};
  const std::pair<std::string, std::string> pass{"PASS p", "230 in"};
  const SeenRow rows[] = {
      {"AUTH refused twice",
       TlsMode::Offered,
       {{"AUTH TLS", "500 no"}, {"AUTH SSL", "502 no"}, user, pass},
       TlsSeen::Clear},
      {"AUTH TLS and PROT P taken",
       TlsMode::Offered,
       {{"AUTH TLS", "234 go"}, user, pass, {"PBSZ 0", "200 ok"}, {"PROT P", "200 ok"}},
       TlsSeen::Full},
      {"AUTH SSL taken after AUTH TLS",
       TlsMode::Offered,
       {{"AUTH TLS", "504 no"}, {"AUTH SSL", "334 go"}, user, pass, {"PROT P", "200 ok"}},
       TlsSeen::Full},
      {"PROT P refused",
       TlsMode::Offered,
       {{"AUTH TLS", "234 go"}, user, pass, {"PBSZ 0", "200 ok"}, {"PROT P", "536 no"}},
       TlsSeen::CommandsOnly},
      {"a log-in that demanded TLS", TlsMode::Required, {user, pass}, TlsSeen::Full},
      {"implicit TLS", TlsMode::Implicit, {user, pass}, TlsSeen::Full},
  };
  for (const SeenRow& row : rows) {
    EXPECT_EQ(tlsSeenAtLogIn(row.mode, transcriptOf(row.exchanges)), row.seen) << row.what;
  }
}

}  // namespace
}  // namespace inet
