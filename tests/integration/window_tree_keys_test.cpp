// The tree from the keyboard and its context menu, in the real window against real servers:
// folders open and fold with Enter, Right and Left; Disconnect is in reach while connected.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "integration/window_fixture.h"

namespace windowtest {
namespace {

// On an external server the files are in a folder of the test's own, which the tests open first;
// stepping out of it ends on its node instead of the root's.
class TreeKeys : public ServerWindow {
 protected:
  testsupport::RemoteTree tree() const override {
    return {{"docs"},
            {{"docs/plan.txt", "plan"}, {"docs/notes.txt", "notes"}, {"small.bin", "bytes"}}};
  }
  WindowHarness& h() { return *harness_; }
  QString selected() { return h()->TreeView1->selectedItem().text(); }
  void press(Qt::Key key) { QTest::keyClick(h()->TreeView1, key); }
  // A right-click on the node keyed `key`, as the desktop delivers it; the menu it opened.
  QMenu* contextMenuOn(const QString& key) {
    return treeprobe::contextMenuOn(*h()->TreeView1, key);
  }
};

TEST_P(TreeKeys, EnterOpensAndFoldsAFolderAsADoubleClickDoes) {
  connectAndOpenWork();
  selectWork("docs");
  press(Qt::Key_Return);
  EXPECT_EQ(h()->TreeView1->node(workNode("docs")).image(), "open");
  EXPECT_EQ(sorted(h().childrenOf(workNode("docs"))),
            (QStringList{"notes.txt:leaf", "plan.txt:leaf"}));
  press(Qt::Key_Enter);
  EXPECT_EQ(h()->TreeView1->node(workNode("docs")).image(), "closed");
  EXPECT_TRUE(h().childrenOf(workNode("docs")).isEmpty());
  selectWork("small.bin");
  press(Qt::Key_Return);
  EXPECT_EQ(selected(), workNode("small.bin")) << "Enter on a file does nothing";
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
}

TEST_P(TreeKeys, RightOpensAndStepsInLeftFoldsAndStepsOut) {
  connectAndOpenWork();
  selectWork("docs");
  press(Qt::Key_Right);
  EXPECT_EQ(h()->TreeView1->node(workNode("docs")).image(), "open");
  ASSERT_EQ(h().childrenOf(workNode("docs")).size(), 2);
  press(Qt::Key_Right);
  const QString firstChild = h()->TreeView1->node(workNode("docs")).child().text();
  EXPECT_EQ(selected(), firstChild);
  const int scrolled = h()->TreeView1->horizontalScrollBar()->value();
  press(Qt::Key_Right);
  EXPECT_EQ(selected(), firstChild) << "Right on a file stays";
  EXPECT_EQ(h()->TreeView1->horizontalScrollBar()->value(), scrolled) << "and scrolls nothing";
  press(Qt::Key_Left);
  EXPECT_EQ(selected(), workNode("docs"));
  EXPECT_EQ(h()->TreeView1->node(workNode("docs")).image(), "open");
  press(Qt::Key_Left);
  EXPECT_EQ(h()->TreeView1->node(workNode("docs")).image(), "closed");
  EXPECT_TRUE(h().childrenOf(workNode("docs")).isEmpty());
  press(Qt::Key_Left);
  EXPECT_EQ(selected(), workNode(""));
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
}

// The ways back to the login panel while connected, each followed by a connect to show the
// panel kept what was typed.
enum class DisconnectBy { ServerNodeMenu, CtrlW };

TEST_P(TreeKeys, DisconnectFromTheServerNodesMenuOrWithCtrlW) {
  for (const DisconnectBy by : {DisconnectBy::ServerNodeMenu, DisconnectBy::CtrlW}) {
    SCOPED_TRACE(by == DisconnectBy::CtrlW ? "Ctrl+W" : "menu");
    if (h()->hOpen == 0) {
      connect();
    } else {
      h()->cmdConnect->click();
    }
    ASSERT_TRUE(h()->bConnected);
    ASSERT_FALSE(h()->Picture1->isVisible());
    openWorkFolder();
    if (by == DisconnectBy::ServerNodeMenu) {
      QMenu* folderMenu = contextMenuOn(workNode("docs"));
      ASSERT_NE(folderMenu, nullptr);
      EXPECT_EQ(folderMenu->actions().value(0)->text(), "&Download");
      EXPECT_EQ(selected(), workNode("docs")) << "a right-click selects";
      for (QAction* item : folderMenu->actions())
        EXPECT_NE(item->text(), "Dis&connect") << "only the server's node disconnects";
      folderMenu->close();
      QMenu* menu = contextMenuOn(server());
      ASSERT_NE(menu, nullptr);
      QAction* disconnect = nullptr;
      for (QAction* item : menu->actions()) {
        if (item->text() == "Dis&connect") disconnect = item;
      }
      ASSERT_NE(disconnect, nullptr);
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(disconnect).center());
      EXPECT_FALSE(menu->isVisible());
      QTest::qWait(0);  // the chosen item's work follows the click
    } else {
      // A window shortcut works in the active window, as the user's is. (Offscreen, a popup
      // that closed keeps the activation, where a desktop gives it back.)
      QApplication::setActiveWindow(&h().window());
      QTest::keyClick(h()->TreeView1, Qt::Key_W, Qt::ControlModifier);
    }
    EXPECT_FALSE(h()->bConnected);
    EXPECT_TRUE(h()->Picture1->isVisible());
    EXPECT_FALSE(h()->TreeView1->node(server()));
    EXPECT_EQ(h()->txtServer->text(), server());
    EXPECT_EQ(h()->txtUser->text(), QString::fromStdString(server_->user()));
    EXPECT_EQ(h()->txtPassword->text(), QString::fromStdString(server_->password()));
    EXPECT_TRUE(h()->cmdConnect->isEnabled());
  }
  h()->cmdConnect->click();
  EXPECT_TRUE(h()->bConnected);
  openWorkFolder();
  EXPECT_EQ(h().childrenOf(workNode("")).size(), 2);
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
}

INSTANTIATE_FOR_ANY_SERVER(TreeKeys);

}  // namespace
}  // namespace windowtest
