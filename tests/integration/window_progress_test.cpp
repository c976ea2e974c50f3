// Long library calls in the real window against real servers: the window keeps working, a
// dialog says what is going on, and Cancel ends the work at once with the files intact.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "integration/window_fixture.h"

namespace windowtest {
namespace {

using progress::ProgressDialog;
using toolkit::MsgAnswer;

const char* const kStalls = "stalls the server, which only our own servers can be made to do";

// The ways a user cancels; each case below takes another.
enum class CancelBy { Button, Escape, Closing };

void cancelDialog(ProgressDialog& dialog, CancelBy by) {
  switch (by) {
    case CancelBy::Button:
      dialog.findChild<QPushButton*>()->click();
      break;
    case CancelBy::Escape:
      QTest::keyClick(&dialog, Qt::Key_Escape);
      break;
    case CancelBy::Closing:
      dialog.close();
      break;
  }
}

// On an external server only the cases that stall nothing run, in a folder of the test's own.
class Progress : public ServerWindow {
 protected:
  testsupport::RemoteTree tree() const override {
    return {{"docs", "incoming"}, {{"docs/plan.txt", "plan"}}};
  }
  void prepare(const fs::path& root) override {
    writeBytes(root / "big.bin", randomBytes(16 << 20, 3));
  }
  // Slow enough that a transfer can be stalled in its middle.
  testsupport::ServerOptions options() const override {
    testsupport::ServerOptions slow;
    slow.bytesPerSecond = kSlowBytesPerSecond;
    return slow;
  }
  WindowHarness& h() { return *harness_; }

  // Records each dialog shown and cancels it `by` a little later, then runs `afterwards`; the
  // time of the cancel is kept to tell how long the work took to end.
  void cancelOnShow(CancelBy by, std::function<void()> afterwards = {}) {
    h().progressDialogs = [this, by, afterwards](ProgressDialog& dialog) {
      shown_ << dialog.description();
      QTimer::singleShot(150, &dialog, [this, &dialog, by, afterwards] {
        dialog.refresh();
        details_ << dialog.detail();
        cancelled_.start();
        cancelDialog(dialog, by);
        if (afterwards) afterwards();
      });
    };
  }
  void countDialogs() {
    h().progressDialogs = [this](ProgressDialog& dialog) { shown_ << dialog.description(); };
  }
  // Seconds from the cancel to the handler's end (the call back in the handler).
  double secondsSinceCancel() const { return cancelled_.elapsed() / 1000.0; }
  // Runs the transfer that `click` starts, stalls the server once a file in `folder` other
  // than `known` holds a megabyte, and lets it go on when the handler has returned; the
  // seconds from the cancel to that return.
  double stalledMidway(const fs::path& folder, const std::set<std::string>& known,
                       const std::function<void()>& click) {
    EXPECT_TRUE(actMidTransfer(
        folder, known, [this] { server_->freeze(); }, click))
        << "the transfer ended before the server could be stalled";
    const double seconds = secondsSinceCancel();
    server_->thaw();
    return seconds;
  }

  QStringList shown_;
  QStringList details_;  // each dialog's progress line right before the cancel
  QElapsedTimer cancelled_;
};

TEST_P(Progress, QuickWorkShowsNoDialog) {
  connectAndOpenWork();
  countDialogs();
  h().doubleClickNode(workNode("docs"));
  selectWork("docs/plan.txt");
  h()->cmdGet_Click();
  EXPECT_EQ(readBytes(localFolder() / "plan.txt"), "plan");
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join("|").toStdString();
}

TEST_P(Progress, CancelWhileConnectingToAStalledServer) {
  if (external()) GTEST_SKIP() << kStalls;
  harness_->start();
  cancelOnShow(CancelBy::Button);
  server_->freeze();  // takes the connection, never greets
  h().connect(server(), QString::fromStdString(server_->user()),
              QString::fromStdString(server_->password()));
  const double seconds = secondsSinceCancel();
  server_->thaw();
  EXPECT_EQ(shown_, QStringList{"Connecting to " + server()});
  EXPECT_LT(seconds, 3.0);
  EXPECT_EQ(h().boxes.texts(), QStringList{"Connecting was cancelled."});
  EXPECT_FALSE(h()->bConnected);
  EXPECT_TRUE(h()->Picture1->isVisible());
  h().boxes.clear();
  h().progressDialogs = {};
  h()->cmdConnect->click();
  EXPECT_TRUE(h()->bConnected) << h().boxes.texts().join("|").toStdString();
}

TEST_P(Progress, CancelWhileOpeningAFolderOfAStalledServer) {
  if (external()) GTEST_SKIP() << kStalls;
  connect();
  cancelOnShow(CancelBy::Escape);
  server_->freeze();
  h().doubleClickNode(node("docs"));
  const double seconds = secondsSinceCancel();
  server_->thaw();
  ASSERT_EQ(shown_.size(), 1);
  EXPECT_LT(seconds, 3.0);
  EXPECT_EQ(h().boxes.texts().size(), 1);
  EXPECT_TRUE(h().boxes.texts().front().endsWith("was cancelled."))
      << h().boxes.texts().front().toStdString();
  EXPECT_EQ(h()->TreeView1->node(node("docs")).image(), "closed");
  EXPECT_TRUE(h().childrenOf(node("docs")).isEmpty());
  // The next action works without anything done by hand.
  h().progressDialogs = {};
  h().boxes.clear();
  h().doubleClickNode(node("docs"));
  EXPECT_EQ(h().childrenOf(node("docs")), QStringList{"plan.txt:leaf"});
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
}

// The server stalls mid-transfer; the window goes on handling events, the dialog names the
// file, and Cancel keeps the old local file and leaves no temporary file behind, without a box.
TEST_P(Progress, CancelAStalledGetKeepsTheLocalFile) {
  if (external()) GTEST_SKIP() << kStalls;
  connect();
  writeBytes(localFolder() / "big.bin", "the old copy");
  const auto known = namesIn(localFolder());
  cancelOnShow(CancelBy::Closing);
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  select("big.bin");
  h().boxes.answer({MsgAnswer::Yes});  // to replace the local file
  const double seconds = stalledMidway(localFolder(), known, [this] { h()->cmdGet_Click(); });
  EXPECT_EQ(shown_, QStringList{"Downloading big.bin"});
  // The total is known whether the server's 150 reply names it (vsftpd) or only the listing
  // did (pyftpdlib).
  ASSERT_EQ(details_.size(), 1);
  EXPECT_TRUE(details_[0].contains(" of 16.0 MiB")) << details_[0].toStdString();
  EXPECT_LT(seconds, 3.0);
  EXPECT_GT(ticks, 20) << "the window's thread handled its timers meanwhile";
  // The question to replace the local file, and nothing after the cancel.
  ASSERT_EQ(h().boxes.texts().size(), 1) << h().boxes.texts().join("|").toStdString();
  EXPECT_TRUE(h().boxes.texts()[0].startsWith("Replace the existing \"big.bin\" ("));
  EXPECT_EQ(readBytes(localFolder() / "big.bin"), "the old copy");
  EXPECT_EQ(namesIn(localFolder()), withPartialOf(known, "big.bin"))
      << "no temporary file but the hidden partial download is left behind";

  h().progressDialogs = {};
  h().boxes.clear();
  h().boxes.answer({MsgAnswer::Yes});
  h()->cmdGet_Click();
  EXPECT_TRUE(readBytes(localFolder() / "big.bin") == readBytes(serverFolder() / "big.bin"));
}

// A cancelled Put deletes its partly sent file from the server, though the call was cancelled,
// and leaves the file that was there as it was. A server still stalled gets a few seconds for
// that; what it keeps is then named.
TEST_P(Progress, CancelAStalledPutLeavesTheLocalFileAndNothingOnTheServer) {
  if (external()) GTEST_SKIP() << kStalls;
  struct Case {
    const char* name;
    bool backAtCancel;   // false: the server stays stalled until the Put returned
    double mostSeconds;  // from the cancel to the handler's end
  };
  connect();
  const std::string bytes = randomBytes(16 << 20, 9);
  writeBytes(localFolder() / "up.bin", bytes);
  writeBytes(serverFolder() / "incoming/up.bin", "the old copy");
  for (const Case& c : {Case{"back at the cancel", true, 3.0}, Case{"stalled", false, 7.0}}) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    h().boxes.clear();
    selectLocalFile("up.bin");
    select("incoming");
    h().boxes.answer({MsgAnswer::Yes});  // to replace the old copy
    cancelOnShow(CancelBy::Button, [this, c] {
      if (c.backAtCancel) server_->thaw();
    });
    const double seconds =
        stalledMidway(serverFolder() / "incoming", {"up.bin"}, [this] { h()->cmdPut_Click(); });
    EXPECT_EQ(shown_, QStringList{"Uploading up.bin"});
    EXPECT_LT(seconds, c.mostSeconds);
    EXPECT_TRUE(readBytes(localFolder() / "up.bin") == bytes);
    EXPECT_EQ(readBytes(serverFolder() / "incoming/up.bin"), "the old copy");
    std::set<std::string> left = namesIn(serverFolder() / "incoming");
    left.erase("up.bin");
    QStringList expected;  // a cancel says nothing; only what the server kept is named
    for (const std::string& name : left) {
      expected << "The upload of up.bin left the temporary file " + QString::fromStdString(name) +
                      " on the server: it could not be deleted.";
    }
    QStringList texts = h().boxes.texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.takeFirst().startsWith("Replace \"up.bin\" on the server (12 bytes"));
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(left.size(), c.backAtCancel ? 0u : 1u);
  }
  h().progressDialogs = {};
  h().boxes.clear();
  h().doubleClickNode(node("docs"));
  EXPECT_EQ(h().childrenOf(node("docs")), QStringList{"plan.txt:leaf"});
}

// A close request from the desktop while a call runs cancels it; the window then closes as
// before, without asking anything.
TEST_P(Progress, ACloseRequestDuringAStalledCallCancelsThenCloses) {
  if (external()) GTEST_SKIP() << kStalls;
  connect();
  h().progressDialogs = [this](ProgressDialog&) {
    QTimer::singleShot(100, &h().window(), [this] { h()->close(); });
  };
  server_->freeze();
  h().doubleClickNode(node("docs"));
  server_->thaw();
  QElapsedTimer clock;
  clock.start();
  while (h()->isVisible() && clock.elapsed() < 5000) QTest::qWait(20);
  EXPECT_FALSE(h()->isVisible());
  EXPECT_EQ(h()->hOpen, 0u) << "the unload closed the session";
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
}

// A temporary file that a killed program left behind goes with the next download into its
// folder; one still in use (locked) stays.
TEST_P(Progress, ALeftoverTemporaryFileGoesWithTheNextDownload) {
  connect();
  const fs::path leftover = localFolder() / ".vantreo-download-Ab12Cd";
  const fs::path inUse = localFolder() / ".vantreo-download-Ef34Gh";
  writeBytes(leftover, "half a file");
  writeBytes(inUse, "being written");
  const int lock = ::open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  openWorkFolder();
  h().doubleClickNode(workNode("docs"));
  selectWork("docs/plan.txt");
  h()->cmdGet_Click();
  ::close(lock);
  EXPECT_EQ(readBytes(localFolder() / "plan.txt"), "plan");
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(inUse));
}

INSTANTIATE_FOR_ANY_SERVER(Progress);

}  // namespace
}  // namespace windowtest
