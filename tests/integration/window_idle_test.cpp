// The real window on vsftpd with a three-second idle time-out: a session the server ended while
// the window was idle is taken up again by the next Get, listing or Put without a word, and
// the keep-alive keeps the session from ending at all.
#include <QTest>

#include "integration/window_fixture.h"

namespace windowtest {
namespace {

constexpr int kIdleSeconds = 3;
// vsftpd's reply when it ends an idle session, as its log of replies shows it.
const std::string kGoodbye = "421 Timeout.";

int occurrences(const std::string& text, const std::string& part) {
  int found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

class IdleWindow : public ServerWindow {
 protected:
  testsupport::ServerOptions options() const override {
    testsupport::ServerOptions options;
    options.idleSessionSeconds = kIdleSeconds;
    return options;
  }
  testsupport::RemoteTree tree() const override {
    return {{"sub"}, {{"sub/inner.txt", "inner bytes\n"}}};
  }
  // Waits until the server ended the window's session for the `times`th time.
  void waitForGoodbye(int times) {
    ASSERT_TRUE(testsupport::waitForLog(*server_, kGoodbye, times)) << server_->log();
    QTest::qWait(200);  // vsftpd logs its reply before it sends it
  }
  std::string shown() { return harness_->boxes.texts().join("|").toStdString(); }
};

TEST_P(IdleWindow, GetListAndPutAfterTheServerEndedTheIdleSessionWorkWithoutAWord) {
  connect();
  WindowHarness& h = *harness_;
  ASSERT_TRUE(h->bConnected) << shown();
  h.doubleClickNode(node("sub"));
  ASSERT_EQ(h.childrenOf(node("sub")), QStringList{"inner.txt:leaf"}) << shown();

  waitForGoodbye(1);
  select("sub/inner.txt");
  h->cmdGet_Click();
  EXPECT_EQ(readBytes(localFolder() / "inner.txt"), "inner bytes\n");
  EXPECT_TRUE(h.boxes.shown.empty()) << shown();

  h.doubleClickNode(node("sub"));  // folded away
  waitForGoodbye(2);
  h.doubleClickNode(node("sub"));  // opened: listed again
  EXPECT_EQ(h.childrenOf(node("sub")), QStringList{"inner.txt:leaf"});
  EXPECT_TRUE(h.boxes.shown.empty()) << shown();

  writeBytes(localFolder() / "up.txt", "up bytes\n");
  selectLocalFile("up.txt");
  waitForGoodbye(3);
  select("sub");
  h->cmdPut_Click();
  EXPECT_EQ(readBytes(serverFolder() / "sub" / "up.txt"), "up bytes\n");
  EXPECT_TRUE(sorted(h.childrenOf(node("sub"))).contains("up.txt:leaf"));
  EXPECT_TRUE(h.boxes.shown.empty()) << shown();
}

// A NOOP each second keeps a session alive past three times the server's idle time-out: the
// server never says goodbye, and the Get that follows needs no new log-in.
TEST_P(IdleWindow, TheKeepAliveKeepsTheSessionPastTheServersIdleTimeOut) {
  harness_.reset();  // its working folder is given back before the next one takes its own
  harness_ = std::make_unique<WindowHarness>(*library_, toolkit::DrivesProvider{}, nullptr,
                                             std::nullopt, std::chrono::milliseconds(1000));
  connect();
  WindowHarness& h = *harness_;
  ASSERT_TRUE(h->bConnected) << shown();
  const int logIns = occurrences(server_->log(), "OK LOGIN");
  QTest::qWait(3 * kIdleSeconds * 1000);
  EXPECT_EQ(server_->log().find(kGoodbye), std::string::npos);
  EXPECT_GE(occurrences(server_->log(), "\"NOOP\""), 2 * kIdleSeconds);
  h.doubleClickNode(node("sub"));
  select("sub/inner.txt");
  h->cmdGet_Click();
  EXPECT_EQ(readBytes(localFolder() / "inner.txt"), "inner bytes\n");
  EXPECT_EQ(occurrences(server_->log(), "OK LOGIN"), logIns);
  EXPECT_TRUE(h.boxes.shown.empty()) << shown();
  h->cmdDisconnect_Click();
}

INSTANTIATE_TEST_SUITE_P(Servers, IdleWindow, testing::Values(testsupport::ServerKind::Vsftpd),
                         windowtest::kindName);

}  // namespace
}  // namespace windowtest
