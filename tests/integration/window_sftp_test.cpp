// The real window over SFTP against a real OpenSSH server: the host-key question, a Get, and
// managing the server's files.
#include <sys/stat.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "integration/inet_fixture.h"
#include "integration/inet_sftp_fixture.h"
#include "platform/inet/curl_wininet.h"
#include "platform/inet/partial_download.h"
#include "platform/toolkit/in_place_editor.h"
#include "platform/toolkit/permissions_editor.h"
#include "remote/properties_dialog.h"
#include "settings/known_hosts.h"
#include "support/sftp_server.h"
#include "support/tree_probe.h"
#include "support/window_harness.h"

namespace windowtest {
namespace {

using toolkit::MsgAnswer;

// The end of the host-key box's text. connect() and questions() tell that box from the others by
// it, so it must match the window's wording exactly.
const QString kQuestion = QStringLiteral("Trust this host key for this server?");

// The home folder (~/.ssh) is the test's own; the data folder is each window harness's.
class SftpWindow : public testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    if (!server_.start(&whyNot)) GTEST_SKIP() << "no OpenSSH test server: " << whyNot;
    inettest::writeFile(server_.root() / "hello.txt", "hello over SSH\n");
    // Comes after the write, so that hello.txt is handed over too. A test that adds a file to the
    // server's folder later has to call this again.
    server_.handToUser();
    oldHome_ = qgetenv("HOME");
    // Set before the library and the window are made, so that both find the test's home from their
    // start.
    qputenv("HOME", QFile::encodeName(files_.path() + "/home"));
    library_ = inet::makeCurlWinInet({10, 10, 10});
    harness_ = std::make_unique<WindowHarness>(*library_);
  }
  void TearDown() override {
    // The window was made over *library_, so it goes before the library, and the server they talk
    // to stops last.
    harness_.reset();
    library_.reset();
    server_.stop();
    qputenv("HOME", oldHome_);
  }

  // The port is known once the server has started. The same address is also the key of the tree's
  // root node, and a file's node is this address, a slash and the name.
  QString server() const { return QStringLiteral("sftp://127.0.0.1:%1").arg(server_.port()); }
  // The answer is queued before the log-in because the question comes up in the middle of it.
  // Other boxes of the same log-in find no answer queued here.
  void connect(MsgAnswer answer) {
    harness_->boxes.answer({answer});
    // Runs when a box is shown, before its answer takes effect, and so catches how many log-ins
    // the server had heard of at the moment of the question.
    harness_->boxes.onShow = [this](const QString& text) {
      if (text.endsWith(kQuestion)) authenticationsAtQuestion_ = authentications();
    };
    harness_->start();
    harness_->connect(server(), QString::fromStdString(server_.user()),
                      QString::fromStdString(server_.password()));
  }
  // The log-ins the server heard of, in its log from `from` on.
  int authentications(std::size_t from = 0) const {
    // A `from` past the end of the log makes substr throw; a size taken from the same log earlier
    // fits as long as the log only grows.
    const std::string log = server_.log().substr(from);
    int count = 0;
    // sshd logs this text for each authentication request, and one log-in can make several, such
    // as a first try with method "none". The count therefore serves to tell zero from some, which
    // is how the tests use it.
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
  // Stays -1 if the question was not shown, so the check for 0 fails then too, instead of passing
  // unasked.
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
  // No authentication had begun when the question came up, so the password can't have gone to a
  // host not yet trusted.
  EXPECT_EQ(authenticationsAtQuestion_, 0);
  ASSERT_TRUE(h->bConnected) << h.boxes.texts().join("|").toStdString();
  // The whole file is compared: one entry for this server and nothing else.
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
  // The name holds a space and double quotes, so any quoting on the way to the server has to give
  // back exactly these characters. It is queued before the key press that asks for it.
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
  // The full list is compared, so an error box from either action would show up here.
  EXPECT_EQ(h.boxes.texts(), QStringList{"Delete \"hello.txt\" from the server?"});
}

// Rename in place (F2) and the permissions of the Properties dialog, through SFTP's rename
// and chmod.
TEST_F(SftpWindow, RenameAndPermissionsChangeTheServersFileAsOverFtp) {
  // Done before connecting, because the tree's listing, from which Properties takes its facts, is
  // read then.
  std::filesystem::permissions(server_.root() / "hello.txt", std::filesystem::perms(0640));
  connect(MsgAnswer::Yes);
  WindowHarness& h = *harness_;
  ASSERT_TRUE(h->bConnected);
  h.boxes.clear();
  toolkit::TreeView* tree = h->TreeView1;
  tree->select(tree->node(server() + "/hello.txt"));
  QTest::keyClick(tree, Qt::Key_F2);
  toolkit::InPlaceEditor* editor = toolkit::InPlaceEditor::openOver(tree);
  ASSERT_NE(editor, nullptr);
  const std::string renamed = "said \"hi\".txt";
  editor->setText(QString::fromStdString(renamed));
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(0);  // the rename follows the key
  EXPECT_FALSE(std::filesystem::exists(server_.root() / "hello.txt"));
  EXPECT_EQ(inettest::readFile(server_.root() / renamed), "hello over SSH\n");
  const QString node = server() + "/" + QString::fromStdString(renamed);
  // The node must be there under its new name before its rectangle is asked for below.
  ASSERT_TRUE(tree->node(node));
  const QPoint point = treeprobe::rectOf(*tree, node).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, point, tree->viewport()->mapToGlobal(point));
  QApplication::sendEvent(tree->viewport(), &event);
  QMenu* menu = tree->findChild<QMenu*>();
  ASSERT_TRUE(menu && menu->isVisible());
  for (QAction* action : menu->actions()) {
    if (action->text() != "&Properties") continue;
    menu->hide();
    action->trigger();
    QTest::qWait(0);
  }
  auto* dialog = h.window().findChild<remote::PropertiesDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->factText("Permissions"), "rw-r----- (0640)");
  dialog->editor()->octal()->clear();
  QTest::keyClicks(dialog->editor()->octal(), "604");
  ASSERT_TRUE(dialog->applyButton()->isEnabled());
  dialog->applyButton()->click();
  struct stat info {};
  ASSERT_EQ(::stat((server_.root() / renamed).c_str(), &info), 0);
  // The mode is read from the disk as well as from the dialog, so a dialog that merely repeats
  // what was typed does not pass.
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(dialog->factText("Permissions"), "rw----r-- (0604)");
  dialog->close();
  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
}

// A partial download kept for a file brings the question; Resume goes on from it. SFTP has no
// checksum to check the kept bytes by: the file's start is the partial's own, here made to
// differ from the server's so that it shows.
TEST_F(SftpWindow, AKeptPartialAsksAndResumeGoesOnFromIt) {
  const std::string content = inettest::allBytes(1'000'000);
  inettest::writeFile(server_.root() / "big.bin", content);
  // big.bin was written after the call in SetUp, so the folder is handed over again, and before
  // connecting, so that the listing has the file.
  server_.handToUser();
  connect(MsgAnswer::Yes);
  WindowHarness& h = *harness_;
  ASSERT_TRUE(h->bConnected);
  const QString node = server() + "/big.bin";
  const toolkit::NodeDetails details = h->TreeView1->node(node).details();
  ASSERT_EQ(details.size, 1'000'000);
  // The record below has to describe the file as the window's listing does, so size and date come
  // from the tree's node. A listing without a date leaves the date empty rather than storing the
  // kNoDate mark.
  inet::ListedFile listed{1'000'000, std::nullopt};
  if (details.modified != toolkit::NodeDetails::kNoDate) listed.modified = details.modified;
  const std::string target = h.workDir.path().toStdString() + "/big.bin";
  const std::string partial = inet::partialPathFor(target);
  // One repeated letter, so that the first other byte in the finished file shows where the
  // download took over.
  const std::string kept = std::string(300'000, 'k');
  inettest::writeFile(partial, kept);
  const std::string authority = "127.0.0.1:" + std::to_string(server_.port());
  ASSERT_TRUE(inet::writePartialRecord(partial,
                                       {authority, (server_.root() / "big.bin").string(), listed}));
  h.boxes.clear();
  // In a box with the ResumeStartOver buttons, Yes stands for Resume.
  h.boxes.answer({MsgAnswer::Yes});
  h->TreeView1->select(h->TreeView1->node(node));
  h->cmdGet_Click();
  ASSERT_EQ(h.boxes.shown.size(), 1u) << h.boxes.texts().join("|").toStdString();
  EXPECT_EQ(h.boxes.shown[0].buttons, toolkit::MsgButtons::ResumeStartOver);
  // In KiB of 1024 bytes, 300,000 / 1024 is 293.0 and 1,000,000 / 1024 is 976.6.
  EXPECT_EQ(h.boxes.shown[0].text.toStdString(),
            "An earlier download of \"big.bin\" broke off: 293.0 KiB of 976.6 KiB received.");
  // A durable (write-through) partial goes on from its last whole block.
  const std::string got = inettest::readFile(target);
  const std::size_t from = got.find_first_not_of('k');
  // Above 0 means that kept bytes were used, and at most 300,000 that none were made up. With
  // blocks of 4096 bytes, for example, the download would go on from 73 * 4096 = 299,008.
  EXPECT_GT(from, 0u);
  EXPECT_LE(from, kept.size());
  // npos is ruled out first, since substr would throw on it.
  EXPECT_TRUE(from != std::string::npos && got.substr(from) == content.substr(from));
  EXPECT_FALSE(std::filesystem::exists(partial));
}

TEST_F(SftpWindow, NoConnectsNotAndTheServerHeardNoLogIn) {
  connect(MsgAnswer::No);
  WindowHarness& h = *harness_;
  ASSERT_EQ(questions().size(), 1);
  EXPECT_FALSE(h->bConnected);
  EXPECT_TRUE(h.boxes.texts().join("|").contains("Your password was not sent."));
  EXPECT_EQ(authentications(), 0) << server_.log();
  // A refused key leaves no trace: the file is not even created, so the next connection would ask
  // again.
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
  // Taken after the first session, whose log-in is in the log already, so that the count at the
  // end covers the second attempt alone.
  const std::size_t logStart = server_.log().size();
  h.boxes.clear();
  h.boxes.answer({MsgAnswer::No});  // the error report's question: keep the session
  // The harness's own connect, because the fixture's would start the window a second time.
  h.connect(server(), QString::fromStdString(server_.user()),
            QString::fromStdString(server_.password()));
  EXPECT_FALSE(h->bConnected);
  // A changed key must not bring the ordinary question, where a single Yes would accept it.
  EXPECT_TRUE(questions().isEmpty());
  const QString texts = h.boxes.texts().join("|");
  EXPECT_TRUE(texts.contains("WARNING: the SSH host key of 127.0.0.1:")) << texts.toStdString();
  // known_hosts writes a host on a port other than 22 as [host]:port, so the command needs that
  // form to find the entry. The path is filled in last, so a percent sign in it is not taken for a
  // placeholder.
  EXPECT_TRUE(texts.contains(QStringLiteral("ssh-keygen -R '[127.0.0.1]:%1' -f %2")
                                 .arg(server_.port())
                                 .arg(settings::knownHostsPath())));
  EXPECT_TRUE(texts.contains(settings::knownHostsPath() + ", line 1"));
  EXPECT_EQ(authentications(logStart), 0) << server_.log();
}

}  // namespace
}  // namespace windowtest
