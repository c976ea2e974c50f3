// The real window over SFTP against a real OpenSSH server: the host-key question and a Get.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "integration/inet_fixture.h"
#include "platform/inet/curl_wininet.h"
#include "settings/known_hosts.h"
#include "support/sftp_server.h"
#include "support/window_harness.h"

namespace windowtest {
namespace {

using toolkit::MsgAnswer;

const QString kQuestion = QStringLiteral("Trust this host key for this server?");

// The home folder (~/.ssh) is the test's own; the data folder is each window harness's.
class SftpWindow : public testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    if (!server_.start(&whyNot)) GTEST_SKIP() << "no OpenSSH test server: " << whyNot;
    inettest::writeFile(server_.root() / "hello.txt", "hello over SSH\n");
    server_.handToUser();
    oldHome_ = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(files_.path() + "/home"));
    library_ = inet::makeCurlWinInet({10, 10, 10});
    harness_ = std::make_unique<WindowHarness>(*library_);
  }
  void TearDown() override {
    harness_.reset();
    library_.reset();
    server_.stop();
    qputenv("HOME", oldHome_);
  }

  QString server() const { return QStringLiteral("sftp://127.0.0.1:%1").arg(server_.port()); }
  void connect(MsgAnswer answer) {
    harness_->boxes.answer({answer});
    harness_->boxes.onShow = [this](const QString& text) {
      if (text.endsWith(kQuestion)) authenticationsAtQuestion_ = authentications();
    };
    harness_->start();
    harness_->connect(server(), QString::fromStdString(server_.user()),
                      QString::fromStdString(server_.password()));
  }
  // The log-ins the server heard of, in its log from `from` on.
  int authentications(std::size_t from = 0) const {
    const std::string log = server_.log().substr(from);
    int count = 0;
    for (auto at = log.find("userauth-request"); at != std::string::npos;
         at = log.find("userauth-request", at + 1)) {
      ++count;
    }
    return count;
  }
  QStringList questions() const { return harness_->boxes.texts().filter(kQuestion); }
  std::string knownHosts() const {
    return inettest::readFile(settings::knownHostsPath().toStdString());
  }

  testsupport::SftpServer server_;
  QTemporaryDir files_;
  QByteArray oldHome_;
  std::unique_ptr<inet::WinInet> library_;
  std::unique_ptr<WindowHarness> harness_;
  int authenticationsAtQuestion_ = -1;
};

TEST_F(SftpWindow, YesTrustsTheHostKeyForGoodAndAGetBringsTheFile) {
  connect(MsgAnswer::Yes);
  WindowHarness& h = *harness_;
  ASSERT_EQ(questions().size(), 1) << h.boxes.texts().join("|").toStdString();
  const QString question = questions().front();
  EXPECT_TRUE(
      question.contains(QStringLiteral("Server: 127.0.0.1, port %1\n").arg(server_.port())));
  EXPECT_TRUE(question.contains("Key type: ssh-ed25519\n"));
  EXPECT_TRUE(question.contains("Fingerprint: " + QString::fromStdString(server_.fingerprint())));
  EXPECT_EQ(authenticationsAtQuestion_, 0);
  ASSERT_TRUE(h->bConnected) << h.boxes.texts().join("|").toStdString();
  EXPECT_EQ(knownHosts(), server_.knownHostsLine() + "\n");
  EXPECT_EQ(h->TreeView1->node(server()).toolTip(), "Protected with SSH, host key ssh-ed25519");
  EXPECT_TRUE(h.childrenOf(server()).contains("hello.txt:leaf"));
  h.boxes.clear();
  h->TreeView1->select(h->TreeView1->node(server() + "/hello.txt"));
  h->cmdGet_Click();
  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  EXPECT_EQ(inettest::readFile(h.workDir.path().toStdString() + "/hello.txt"), "hello over SSH\n");
}

TEST_F(SftpWindow, NewFolderAndDeleteChangeTheServersFolderAsOverFtp) {
  connect(MsgAnswer::Yes);
  WindowHarness& h = *harness_;
  ASSERT_TRUE(h->bConnected);
  h.boxes.clear();
  h->TreeView1->select(h->TreeView1->node(server()));
  h.boxes.type({"made \"here\""});
  QTest::keyClick(h->TreeView1, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(std::filesystem::is_directory(server_.root() / "made \"here\""));
  EXPECT_TRUE(h.childrenOf(server()).contains("made \"here\":closed"))
      << h.childrenOf(server()).join("|").toStdString();
  h->TreeView1->select(h->TreeView1->node(server() + "/hello.txt"));
  h.boxes.answer({MsgAnswer::Yes});
  QTest::keyClick(h->TreeView1, Qt::Key_Delete);
  EXPECT_FALSE(std::filesystem::exists(server_.root() / "hello.txt"));
  EXPECT_FALSE(h->TreeView1->node(server() + "/hello.txt"));
  EXPECT_EQ(h.boxes.texts(), QStringList{"Delete \"hello.txt\" from the server?"});
}

TEST_F(SftpWindow, NoConnectsNotAndTheServerHeardNoLogIn) {
  connect(MsgAnswer::No);
  WindowHarness& h = *harness_;
  ASSERT_EQ(questions().size(), 1);
  EXPECT_FALSE(h->bConnected);
  EXPECT_TRUE(h.boxes.texts().join("|").contains("Your password was not sent."));
  EXPECT_EQ(authentications(), 0) << server_.log();
  EXPECT_FALSE(QFile::exists(settings::knownHostsPath()));
}

TEST_F(SftpWindow, AChangedHostKeyIsRefusedWithAWarningThatSaysHowToRemoveTheOldOne) {
  connect(MsgAnswer::Yes);
  WindowHarness& h = *harness_;
  ASSERT_TRUE(h->bConnected);
  // The same window: each harness has a data folder of its own, and the key trusted above
  // lives in this one's.
  h->cmdDisconnect_Click();
  std::string whyNot;
  ASSERT_TRUE(server_.changeHostKey(&whyNot)) << whyNot;
  const std::size_t logStart = server_.log().size();
  h.boxes.clear();
  h.boxes.answer({MsgAnswer::No});  // the error report's question: keep the session
  h.connect(server(), QString::fromStdString(server_.user()),
            QString::fromStdString(server_.password()));
  EXPECT_FALSE(h->bConnected);
  EXPECT_TRUE(questions().isEmpty());
  const QString texts = h.boxes.texts().join("|");
  EXPECT_TRUE(texts.contains("WARNING: the SSH host key of 127.0.0.1:")) << texts.toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("ssh-keygen -R '[127.0.0.1]:%1' -f %2")
                                 .arg(server_.port())
                                 .arg(settings::knownHostsPath())));
  EXPECT_TRUE(texts.contains(settings::knownHostsPath() + ", line 1"));
  EXPECT_EQ(authentications(logStart), 0) << server_.log();
}

}  // namespace
}  // namespace windowtest
