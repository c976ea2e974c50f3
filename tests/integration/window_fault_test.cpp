// The fault matrix: what the window shows when the server, the network or the local disk
// fails, that it keeps working afterwards, and that no file is lost or lands elsewhere.
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "integration/window_fixture.h"

namespace windowtest {
namespace {

using namespace std::chrono_literals;

// On an external server the cases that need no fault of the server's run, in a folder of the
// test's own, where "locked" is a folder like any other and big.bin need not be big.
class Faults : public ServerWindow {
 protected:
  testsupport::RemoteTree tree() const override {
    return {{"docs", "incoming", "locked"},
            {{"docs/plan.txt", "plan"},
             {"big.bin", external() ? std::string("small") : randomBytes(16 << 20, 7)}}};
  }
  // Slow enough that a transfer can be cut in its middle.
  testsupport::ServerOptions options() const override {
    testsupport::ServerOptions options = withLockedFolder();
    options.bytesPerSecond = kSlowBytesPerSecond;
    return options;
  }
  WindowHarness& h() { return *harness_; }
  QString lastBox() { return h().boxes.texts().isEmpty() ? QString() : h().boxes.texts().back(); }
  // After a fault answered No: the local lists answer, and once the server is back, a new
  // connection lists the server again.
  void expectWindowStillWorks() {
    EXPECT_TRUE(h()->Dir1->setPath(QString::fromStdString(localFolder().string())));
    EXPECT_EQ(h()->File1->path(), QString::fromStdString(localFolder().string()));
    h()->cmdDisconnect_Click();
    h().boxes.clear();
    h()->cmdConnect_Click();
    openWorkFolder();
    EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
    EXPECT_EQ(sorted(h().childrenOf(workNode(""))),
              (QStringList{"big.bin:leaf", "docs:closed", "incoming:closed", "locked:closed"}));
  }
};

struct LoginFault {
  const char* name;
  QString server;        // empty: the test server
  const char* password;  // null: the right one
  int code;
  QString reason;  // what the code means, then the server's reason where it gave one
};

TEST_P(Faults, LoginFaultsAreReportedAndTheRightLoginThenWorks) {
  const std::vector<LoginFault> faults = {
      {"wrong password", "", "wrong", 12015,
       "\r\nThe server did not accept the user name or password.\r\n530 "},
      {"unknown host", "no-such-host.invalid", nullptr, 12007,
       "\r\nThe server name could not be found.\r\nClose"},
      {"refused port", "127.0.0.1:1", nullptr, 12029,
       "\r\nNothing answers at that address and port.\r\nClose"},
  };
  for (const LoginFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    WindowHarness harness(*library_);
    harness.start();
    harness.connect(fault.server.isEmpty() ? server() : fault.server,
                    QString::fromStdString(server_->user()),
                    fault.password ? fault.password : QString::fromStdString(server_->password()));
    const QStringList texts = harness.boxes.texts();
    ASSERT_EQ(texts.size(), 1) << texts.join("|").toStdString();
    EXPECT_TRUE(
        texts[0].startsWith(QString("InternetConnect Err: %1").arg(fault.code) + fault.reason))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith("\r\nClose Connection and Session?"));
    EXPECT_FALSE(harness->bConnected);
    EXPECT_NE(harness->hOpen, 0u) << "answered No: the session stays";
  }
  connectAndOpenWork();
  EXPECT_EQ(h().childrenOf(workNode("")).size(), 4);
}

TEST_P(Faults, MissingRemoteFileKeepsTheLocalOne) {
  connectAndOpenWork();
  writeBytes(localFolder() / "gone.txt", "mine");
  h()->TreeView1->add(workNode(""), toolkit::Relationship::Child, workNode("gone.txt"),
                      workNode("gone.txt"), toolkit::NodeKind::File);
  selectWork("gone.txt");
  h().boxes.answer({toolkit::MsgAnswer::Yes});  // to replace the local file
  h()->cmdGet_Click();
  EXPECT_EQ(lastBox(), "FtpGetFile Err: 12003\r\nClose Connection and Session?");
  ASSERT_EQ(h().boxes.texts().size(), 3);
  // The reply's own code is shown once.
  EXPECT_TRUE(h().boxes.texts()[1].startsWith("FtpGetFile Extd Err: 550 "))
      << h().boxes.texts()[1].toStdString();
  EXPECT_FALSE(h().boxes.texts()[1].contains("550 550")) << h().boxes.texts()[1].toStdString();
  EXPECT_EQ(readBytes(localFolder() / "gone.txt"), "mine");
  expectWindowStillWorks();
}

// Get on a folder does what it always did, and says what to do instead.
TEST_P(Faults, GetOfAFolderSaysHowToFetchItWhole) {
  connectAndOpenWork();
  selectWork("locked");
  h()->cmdGet_Click();
  ASSERT_EQ(h().boxes.texts().size(), 2) << h().boxes.texts().join("|").toStdString();
  EXPECT_TRUE(h().boxes.texts()[0].startsWith("FtpGetFile Extd Err: 550 "));
  EXPECT_FALSE(h().boxes.texts()[0].contains("550 550"));
  EXPECT_EQ(lastBox(),
            "FtpGetFile Err: 12003\r\nThis is a folder. To fetch it whole, use Download in its "
            "context menu.\r\nClose Connection and Session?");
  EXPECT_FALSE(fs::exists(localFolder() / "locked"));
  expectWindowStillWorks();
}

TEST_P(Faults, ReadOnlyRemoteFolderRefusesThePut) {
  if (external())
    GTEST_SKIP() << "needs a folder closed to uploads, which only our own servers make";
  connect();
  writeBytes(localFolder() / "up.txt", "up");
  selectLocalFile("up.txt");
  select("locked");
  h()->cmdPut_Click();
  EXPECT_EQ(lastBox(), "FtpPutFile Err: 12003\r\nClose Connection and Session?");
  EXPECT_FALSE(fs::exists(serverFolder() / "locked/up.txt"));
  EXPECT_FALSE(fs::exists(serverFolder() / "up.txt"));
  EXPECT_EQ(readBytes(localFolder() / "up.txt"), "up");
  expectWindowStillWorks();
}

TEST_P(Faults, ServerKilledDuringAGetKeepsTheLocalFile) {
  if (external()) GTEST_SKIP() << "kills the server mid-transfer, which only our own servers allow";
  connect();
  writeBytes(localFolder() / "big.bin", "the old copy");
  selectLocalFile("big.bin");
  select("big.bin");
  const auto known = namesIn(localFolder());
  h().boxes.answer({toolkit::MsgAnswer::Yes});  // to replace the local file
  ASSERT_TRUE(actMidTransfer(
      localFolder(), known, [this] { server_->kill(); }, [this] { h()->cmdGet_Click(); }))
      << "the transfer ended before the server could be killed";
  EXPECT_TRUE(lastBox().startsWith("FtpGetFile Err: 1203")) << lastBox().toStdString();
  EXPECT_TRUE(readBytes(localFolder() / "big.bin") == "the old copy");
  EXPECT_EQ(namesIn(localFolder()), withPartialOf(known, "big.bin"))
      << "no temporary file but the hidden partial download is left behind";
  server_->restart();
  expectWindowStillWorks();
}

TEST_P(Faults, ServerKilledDuringAPutLeavesNothingElsewhere) {
  if (external()) GTEST_SKIP() << "kills the server mid-transfer, which only our own servers allow";
  connect();
  const std::string bytes = randomBytes(16 << 20, 8);
  writeBytes(localFolder() / "up.bin", bytes);
  selectLocalFile("up.bin");
  select("incoming");
  ASSERT_TRUE(actMidTransfer(
      serverFolder() / "incoming", {}, [this] { server_->kill(); },
      [this] { h()->cmdPut_Click(); }))
      << "the transfer ended before the server could be killed: "
      << h().boxes.texts().join("|").toStdString();
  EXPECT_TRUE(lastBox().startsWith("FtpPutFile Err: 1203")) << lastBox().toStdString();
  EXPECT_TRUE(readBytes(localFolder() / "up.bin") == bytes);
  EXPECT_FALSE(fs::exists(serverFolder() / "up.bin"));
  server_->restart();
  expectWindowStillWorks();
}

TEST_P(Faults, ConnectionDroppedWhileIdleThenAPutNeverLandsElsewhere) {
  if (external()) GTEST_SKIP() << "restarts the server, which only our own servers allow";
  connect();
  h().doubleClickNode(node("docs"));
  server_->restart();  // every session is dropped
  writeBytes(localFolder() / "late.txt", "late");
  selectLocalFile("late.txt");
  select("incoming");
  h()->cmdPut_Click();
  EXPECT_FALSE(fs::exists(serverFolder() / "late.txt"));
  EXPECT_FALSE(fs::exists(serverFolder() / "docs/late.txt"));
  if (h().boxes.shown.empty()) {
    EXPECT_EQ(readBytes(serverFolder() / "incoming/late.txt"), "late");
  } else {
    EXPECT_FALSE(fs::exists(serverFolder() / "incoming/late.txt"));
  }
  expectWindowStillWorks();
}

TEST_P(Faults, AFrozenServerEndsInATimeout) {
  if (external()) GTEST_SKIP() << "stalls the server, which only our own servers can be made to do";
  connect();
  server_->freeze();
  h().doubleClickNode(node("docs"));
  server_->thaw();
  ASSERT_FALSE(h().boxes.texts().isEmpty());
  EXPECT_TRUE(h().boxes.texts().join("|").contains("Err: 12002")) << lastBox().toStdString();
  expectWindowStillWorks();
}

TEST_P(Faults, ALocalFolderThatCannotBeWrittenKeepsItsFiles) {
  // Root writes anywhere a mode allows nothing; /proc takes no new file from anyone.
  const QString folder = ::geteuid() == 0 ? "/proc" : QString::fromStdString(localFolder() / "ro");
  if (::geteuid() != 0) {
    fs::create_directories(localFolder() / "ro");
    fs::permissions(localFolder() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  }
  connectAndOpenWork();
  ASSERT_TRUE(h()->Dir1->setPath(folder));
  selectWork("docs/plan.txt");
  h().doubleClickNode(workNode("docs"));
  selectWork("docs/plan.txt");
  h().boxes.clear();
  h()->cmdGet_Click();
  EXPECT_TRUE(
      lastBox() ==
          "FtpGetFile Err: 5\r\nYou may not write or read that local file or folder.\r\nClose "
          "Connection and Session?" ||
      lastBox() ==
          "FtpGetFile Err: 3\r\nThe local folder does not exist.\r\nClose Connection and Session?")
      << lastBox().toStdString();
  EXPECT_FALSE(QFile::exists(folder + "/plan.txt"));
  expectWindowStillWorks();
}

INSTANTIATE_FOR_ANY_SERVER(Faults);

}  // namespace
}  // namespace windowtest
