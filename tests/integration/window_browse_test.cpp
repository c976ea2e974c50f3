// Connecting and browsing in the real window against real servers.
#include <QTest>
#include <fstream>

#include "integration/remote_folder.h"
#include "integration/window_fixture.h"

namespace windowtest {
namespace {

using toolkit::MsgAnswer;

// On an external server the files are in a folder of the test's own, which the tests open first.
class Browse : public ServerWindow {
 protected:
  testsupport::RemoteTree tree() const override {
    return {{"docs", "docs/old", "docs/empty", "pictures"},
            {{"docs/old/deep.txt", "deep"}, {"docs/plan.txt", "plan"}, {"a b.txt", "spaces"}}};
  }
  void connectAndOpen() {
    connect();
    openWorkFolder();
  }
};

TEST_P(Browse, ConnectShowsTheLoginDirectoryUnderTheRoot) {
  connectAndOpen();
  WindowHarness& h = *harness_;
  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  EXPECT_EQ(sorted(h.childrenOf(workNode(""))),
            (QStringList{"a b.txt:leaf", "docs:closed", "pictures:closed"}));
  EXPECT_FALSE(h->Picture1->isVisible());
  EXPECT_FALSE(h->cmdConnect->isEnabled());
  EXPECT_TRUE(h->cmdDisconnect->isEnabled());
  EXPECT_TRUE(h->cmdGet->isEnabled());
  EXPECT_TRUE(h->cmdPut->isEnabled());
}

TEST_P(Browse, DoubleClickOpensAndFoldsAFolder) {
  connectAndOpen();
  WindowHarness& h = *harness_;
  h.doubleClickNode(workNode("docs"));
  EXPECT_EQ(h->TreeView1->node(workNode("docs")).image(), "open");
  EXPECT_EQ(sorted(h.childrenOf(workNode("docs"))),
            (QStringList{"empty:closed", "old:closed", "plan.txt:leaf"}));
  h.doubleClickNode(workNode("docs/old"));
  EXPECT_EQ(h.childrenOf(workNode("docs/old")), QStringList{"deep.txt:leaf"});
  h.doubleClickNode(workNode("docs/empty"));
  EXPECT_EQ(h.boxes.texts(), QStringList{"This directory is empty!"});
  h.doubleClickNode(workNode("docs"));
  EXPECT_EQ(h->TreeView1->node(workNode("docs")).image(), "closed");
  EXPECT_FALSE(h->TreeView1->node(workNode("docs/old/deep.txt")));
  EXPECT_FALSE(h->TreeView1->node(workNode("docs/old")));
  // Opening it again lists it afresh, its subfolders closed.
  h.doubleClickNode(workNode("docs"));
  EXPECT_EQ(h->TreeView1->node(workNode("docs/old")).image(), "closed");
}

// A link's kind costs nothing until it is opened: then a link to a folder opens as one, and a
// link to a file becomes a file that Get fetches, without a message.
class Links : public ServerWindow {
 protected:
  void prepare(const fs::path& root) override {
    writeBytes(root / "docs/plan.txt", "plan");
    fs::create_directory_symlink("docs", root / "to-docs");
    fs::create_symlink("docs/plan.txt", root / "to-plan");
  }
};

TEST_P(Links, OpeningALinkTellsAFolderFromAFile) {
  connect();
  WindowHarness& h = *harness_;
  // pyftpdlib tells a link's kind in its listing; vsftpd's LIST says only that it is a link.
  const bool known = GetParam() == testsupport::ServerKind::Pyftpdlib;
  EXPECT_EQ(sorted(h.childrenOf(server())),
            (QStringList{"docs:closed", known ? "to-docs:closed" : "to-docs:link",
                         known ? "to-plan:leaf" : "to-plan:link"}));
  h.doubleClickNode(node("to-docs"));
  EXPECT_EQ(h->TreeView1->node(node("to-docs")).image(), "open");
  EXPECT_EQ(h.childrenOf(node("to-docs")), QStringList{"plan.txt:leaf"});
  if (!known) {
    h.doubleClickNode(node("to-plan"));
    EXPECT_EQ(h->TreeView1->node(node("to-plan")).image(), "leaf");
  }
  select("to-plan");
  h->cmdGet_Click();
  EXPECT_EQ(readBytes(localFolder() / "to-plan"), "plan");
  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
}

TEST_P(Browse, DisconnectThenConnectAgain) {
  connectAndOpen();
  WindowHarness& h = *harness_;
  h->cmdDisconnect_Click();
  EXPECT_EQ(treeprobe::rowsBelow(*h->TreeView1->model()), 0);
  EXPECT_TRUE(h->cmdConnect->isEnabled());
  h->cmdConnect_Click();
  openWorkFolder();
  EXPECT_EQ(h.childrenOf(workNode("")).size(), 3);
  h.doubleClickNode(workNode("pictures"));
  EXPECT_EQ(h.boxes.texts(), QStringList{"This directory is empty!"});
}

// Runs against any server: whatever the login folder holds, it holds the mark put there
// through the server, or the folder that leads to it.
class WrongPassword : public Browse {
 protected:
  void SetUp() override {
    Browse::SetUp();
    if (IsSkipped()) return;
    RemoteFolder remote(*server_);
    ASSERT_TRUE(remote.put(kMark.toStdString(), "mark")) << remote.failure();
  }
  QStringList expectedAtLogin() const {
    if (GetParam() != testsupport::ServerKind::External) {
      return {"a b.txt:leaf", "docs:closed", "pictures:closed", kMark + ":leaf"};
    }
    return {testFolder().isEmpty() ? kMark + ":leaf" : testFolder().section('/', 0, 0) + ":closed"};
  }
  const QString kMark = "vantreo-login-mark.txt";
};

// Whatever the answer, the login panel stays with what was typed, and the right password,
// confirmed with Enter, connects without a restart.
TEST_P(WrongPassword, IsReportedAndTheRightOneThenConnects) {
  const QString user = QString::fromStdString(server_->user());
  for (MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
    SCOPED_TRACE(answer == MsgAnswer::Yes ? "Yes" : "No");
    WindowHarness harness(*library_);
    harness.start();
    harness.boxes.answer({answer});
    harness.connect(server(), user, "wrong");
    // The server's reason comes with the code.
    const QStringList texts = harness.boxes.texts();
    ASSERT_EQ(texts.size(), 1) << texts.join("|").toStdString();
    EXPECT_TRUE(
        texts[0].startsWith("InternetConnect Err: 12015\r\nThe server did not accept the user name "
                            "or password.\r\n530 "));
    EXPECT_TRUE(texts[0].endsWith("\r\nClose Connection and Session?"));
    EXPECT_TRUE(harness->Picture1->isVisible());
    EXPECT_FALSE(harness->bConnected);
    EXPECT_NE(harness->hOpen, 0u) << "a Yes opens the session again";
    EXPECT_EQ(harness->txtServer->text(), server());
    EXPECT_EQ(harness->txtUser->text(), user);
    EXPECT_EQ(harness->txtPassword->text(), "wrong");
    EXPECT_TRUE(harness->cmdConnect->isEnabled());
    harness.boxes.clear();
    harness->txtPassword->setText(QString::fromStdString(server_->password()));
    QTest::keyClick(harness->txtPassword, Qt::Key_Return);
    EXPECT_TRUE(harness->bConnected);
    EXPECT_TRUE(harness.boxes.shown.empty()) << harness.boxes.texts().join("|").toStdString();
    const QStringList listed = sorted(harness.childrenOf(server()));
    for (const QString& entry : expectedAtLogin()) {
      EXPECT_TRUE(listed.contains(entry)) << entry.toStdString();
    }
    if (GetParam() != testsupport::ServerKind::External) {
      EXPECT_EQ(listed, expectedAtLogin());
    }
    EXPECT_FALSE(harness->Picture1->isVisible());
  }
}

class EmptyLogin : public ServerWindow {};

TEST_P(EmptyLogin, KeepsThePanelWithTheRootAlone) {
  connect();
  WindowHarness& h = *harness_;
  EXPECT_EQ(h.boxes.texts(), QStringList{"This directory is empty!"});
  EXPECT_TRUE(h->TreeView1->node(server()));
  EXPECT_EQ(treeprobe::rowsBelow(*h->TreeView1->model()), 1);
  EXPECT_TRUE(h->Picture1->isVisible());
  EXPECT_TRUE(h->cmdDisconnect->isEnabled());
}

class NotAtRoot : public Browse {
 protected:
  testsupport::ServerOptions options() const override { return testsupport::loginBelowRoot(); }
};

TEST_P(NotAtRoot, BrowsesBelowTheLoginDirectory) {
  if (server_->loginDirectory() == "/") GTEST_SKIP() << "this server always logs in at /";
  connect();
  WindowHarness& h = *harness_;
  h.doubleClickNode(node("docs"));
  h.doubleClickNode(node("docs/old"));
  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  EXPECT_EQ(h.childrenOf(node("docs/old")), QStringList{"deep.txt:leaf"});
}

class ManyEntries : public ServerWindow {
 protected:
  void prepare(const fs::path& root) override {
    fs::create_directories(root / "many");
    for (int i = 0; i < 32766; ++i) std::ofstream(root / "many" / ("f" + std::to_string(i)));
  }
};

TEST_P(ManyEntries, AFolderOf32766EntriesExpandsWhole) {
  connect();
  WindowHarness& h = *harness_;
  h.doubleClickNode(node("many"));
  const QStringList children = h.childrenOf(node("many"));
  ASSERT_EQ(children.size(), 32766);
  // In the order the server listed them.
  ASSERT_EQ(h->colNames.size(), children.size());
  for (qsizetype i = 0; i < children.size(); ++i)
    ASSERT_EQ(children[i], h->colNames[i] + ":leaf") << i;
  EXPECT_TRUE(h.boxes.shown.empty());
  // The folder just opened stays in view, with its first entries below it.
  const QRect folder = treeprobe::rectOf(*h->TreeView1, node("many"));
  EXPECT_TRUE(h->TreeView1->viewport()->rect().contains(folder));
}

INSTANTIATE_FOR_ANY_SERVER(Browse);
INSTANTIATE_FOR_LOCAL_SERVERS(Links);
INSTANTIATE_FOR_ANY_SERVER(WrongPassword);
INSTANTIATE_FOR_LOCAL_SERVERS(EmptyLogin);
INSTANTIATE_FOR_LOCAL_SERVERS(NotAtRoot);
INSTANTIATE_FOR_LOCAL_SERVERS(ManyEntries);

}  // namespace
}  // namespace windowtest
