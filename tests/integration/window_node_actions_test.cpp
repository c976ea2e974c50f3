// Rename, Refresh and Properties in the real window against real servers, with the server's
// disk checked after each action.
#include <sys/stat.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "integration/window_fixture.h"
#include "platform/toolkit/in_place_editor.h"
#include "platform/toolkit/permissions_editor.h"
#include "remote/properties_dialog.h"

namespace windowtest {
namespace {

// The tests act through the window as a user would, by keys, double clicks and the node's menu,
// and then compare the tree, the message boxes and the server's folder on disk, which is read
// directly. A window that shows a change the server did not make is found out this way.
class NodeActions : public ServerWindow {
 protected:
  // docs/old/deep.txt gives docs a second level, so that renaming or refreshing docs has an open
  // subtree to keep. The three bytes of a.txt are the size that the Properties test expects.
  testsupport::RemoteTree tree() const override {
    return {{"docs", "docs/old", "locked"},
            {{"docs/plan.txt", "plan"},
             {"docs/old/deep.txt", "deep"},
             {"a.txt", "aaa"},
             {"b.txt", "bbb"},
             {"locked/f.txt", "fixed"}}};
  }
  testsupport::ServerOptions options() const override { return withLockedFolder(); }
  // A fixed mode for a.txt makes the first permissions in Properties independent of the umask the
  // tests run under.
  void prepare(const fs::path& root) override { fs::permissions(root / "a.txt", fs::perms(0640)); }
  WindowHarness& h() { return *harness_; }
  toolkit::TreeView* treeView() { return h()->TreeView1; }
  // The new name is set in the editor that F2 opens over the tree, and Return commits it. A box
  // that the rename brings up needs its answer queued before this call.
  void renameTo(const QString& below, const QString& newName) {
    selectWork(below);
    QTest::keyClick(treeView(), Qt::Key_F2);
    toolkit::InPlaceEditor* editor = toolkit::InPlaceEditor::openOver(treeView());
    ASSERT_NE(editor, nullptr);
    editor->setText(newName);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(0);  // the rename follows the key
  }
  bool onDisk(const std::string& below) const { return fs::exists(serverFolder() / below); }
  std::string bytesOnDisk(const std::string& below) const {
    return readBytes(serverFolder() / below);
  }
  unsigned modeOnDisk(const std::string& below) const {
    struct stat info {};
    EXPECT_EQ(::stat((serverFolder() / below).c_str(), &info), 0) << below;
    // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
    // bits: a regular file's 0100604 becomes 0604.
    return info.st_mode & 07777;
  }
  // Properties from the node's menu; the dialog it opened.
  remote::PropertiesDialog* openProperties(const QString& below) {
    const QPoint point = treeprobe::rectOf(*treeView(), workNode(below)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                            treeView()->viewport()->mapToGlobal(point));
    // sendEvent delivers the event before it returns, so the menu can be looked up right after.
    QApplication::sendEvent(treeView()->viewport(), &event);
    QMenu* menu = treeView()->findChild<QMenu*>();
    if (!menu || !menu->isVisible()) return nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() != "&Properties") continue;
      // Triggering an action from code does not close the menu that shows it, so the menu is
      // hidden first.
      menu->hide();
      action->trigger();
      QTest::qWait(0);
    }
    // The search goes by type alone and would also find an earlier dialog that the window still
    // owns, so a test closes one before opening the next. Null when none opened.
    return h().window().findChild<remote::PropertiesDialog*>();
  }
  void typeMode(remote::PropertiesDialog* dialog, const QString& octal) {
    // Without the clear, the typed digits would join the mode already there instead of replacing
    // it.
    dialog->editor()->octal()->clear();
    QTest::keyClicks(dialog->editor()->octal(), octal);
  }
};

TEST_P(NodeActions, RenameAFileAndAnOpenFolderKeepingItsSubtree) {
  connectAndOpenWork();
  h().doubleClickNode(workNode("docs"));
  h().doubleClickNode(workNode("docs/old"));
  renameTo("a.txt", "renamed.txt");
  EXPECT_FALSE(onDisk("a.txt"));
  EXPECT_EQ(bytesOnDisk("renamed.txt"), "aaa");
  EXPECT_TRUE(treeView()->node(workNode("renamed.txt")));
  renameTo("docs", "papers");
  EXPECT_FALSE(onDisk("docs"));
  EXPECT_EQ(bytesOnDisk("papers/old/deep.txt"), "deep");
  EXPECT_EQ(h().childrenOf(workNode("papers/old")), QStringList{"deep.txt:leaf"});
  // The renamed folder's children are where the server now has them.
  h().doubleClickNode(workNode("papers/old"));
  // The folder is open, so the first double click closes it and this one opens it again, now under
  // its new path.
  h().doubleClickNode(workNode("papers/old"));
  EXPECT_EQ(h().childrenOf(workNode("papers/old")), QStringList{"deep.txt:leaf"});
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
}

TEST_P(NodeActions, RenameOntoASiblingAsksAndShowsWhatTheServerDid) {
  connectAndOpenWork();
  h().boxes.answer({toolkit::MsgAnswer::Yes});
  renameTo("a.txt", "b.txt");
  ASSERT_EQ(h().boxes.shown.size(), 1u);
  EXPECT_TRUE(h().boxes.shown[0].text.startsWith("\"b.txt\" already exists."));
  // Both servers rename over a file, as the system's rename does.
  EXPECT_FALSE(onDisk("a.txt"));
  EXPECT_EQ(bytesOnDisk("b.txt"), "aaa");
  // One b.txt and no a.txt: the replaced file's node must not stay beside the renamed one.
  EXPECT_EQ(sorted(h().childrenOf(workNode(""))),
            (QStringList{"b.txt:leaf", "docs:closed", "locked:closed"}));
}

TEST_P(NodeActions, ARefusedRenameShowsTheServersReplyAndChangesNothing) {
  connectAndOpenWork();
  h().doubleClickNode(workNode("locked"));
  renameTo("locked/f.txt", "g.txt");
  ASSERT_FALSE(h().boxes.texts().isEmpty());
  EXPECT_TRUE(h().boxes.texts().front().startsWith("FtpRenameFile Extd Err: 5"))
      << h().boxes.texts().join("|").toStdString();
  EXPECT_EQ(bytesOnDisk("locked/f.txt"), "fixed");
  EXPECT_FALSE(onDisk("locked/g.txt"));
  EXPECT_TRUE(treeView()->node(workNode("locked/f.txt")));
  EXPECT_TRUE(h()->bConnected);
}

TEST_P(NodeActions, RefreshShowsWhatTheFolderNowHoldsAndKeepsOpenFoldersOpen) {
  connectAndOpenWork();
  h().doubleClickNode(workNode("docs"));
  h().doubleClickNode(workNode("docs/old"));
  // Both changes go past the window, straight to the server's disk, so the tree has to learn of
  // them through the F5 below.
  writeBytes(serverFolder() / "docs/new.txt", "new");
  fs::remove(serverFolder() / "docs/plan.txt");
  selectWork("docs");
  QTest::keyClick(treeView(), Qt::Key_F5);
  EXPECT_EQ(sorted(h().childrenOf(workNode("docs"))), (QStringList{"new.txt:leaf", "old:open"}));
  EXPECT_EQ(h().childrenOf(workNode("docs/old")), QStringList{"deep.txt:leaf"});
  EXPECT_TRUE(treeprobe::expanded(*treeView(), workNode("docs/old")));
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
}

TEST_P(NodeActions, PropertiesShowTheListingAndApplyPermissions) {
  connectAndOpenWork();
  remote::PropertiesDialog* dialog = openProperties("a.txt");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->factText("Size"), "3 bytes");
  EXPECT_NE(dialog->factText("Modified"), "not listed");
  if (GetParam() == ServerKind::Vsftpd) {
    struct stat info {};
    ASSERT_EQ(::stat((serverFolder() / "a.txt").c_str(), &info), 0);
    EXPECT_EQ(dialog->factText("Owner"), QString::number(info.st_uid));
    EXPECT_EQ(dialog->factText("Group"), QString::number(info.st_gid));
    // 0640 read digit by digit: 6 is rw-, 4 is r--, 0 is ---.
    EXPECT_EQ(dialog->factText("Permissions"), "rw-r----- (0640)");
    EXPECT_EQ(dialog->editor()->octal()->text(), "640");
  } else {
    // pyftpdlib's listing names no owner, group or permissions unless asked for them.
    EXPECT_EQ(dialog->factText("Owner"), "not listed");
    EXPECT_EQ(dialog->factText("Permissions"), "not listed");
  }
  EXPECT_FALSE(dialog->applyButton()->isEnabled()) << "nothing edited yet";
  // 604 swaps the rights of group and others compared with the 0640 from prepare(), so a mode left
  // unchanged can't pass for the new one.
  typeMode(dialog, "604");
  ASSERT_TRUE(dialog->applyButton()->isEnabled());
  dialog->applyButton()->click();
  EXPECT_EQ(modeOnDisk("a.txt"), 0604u);
  // Expected for pyftpdlib too, whose listing gave no permissions, so the line must show the
  // applied mode without help from that first listing.
  EXPECT_EQ(dialog->factText("Permissions"), "rw----r-- (0604)");
  EXPECT_FALSE(dialog->applyButton()->isEnabled());
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
  dialog->close();
  // A folder's too.
  dialog = openProperties("docs");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->factText("Size"), "folder");
  typeMode(dialog, "750");
  dialog->applyButton()->click();
  EXPECT_EQ(modeOnDisk("docs"), 0750u);
  dialog->close();
}

TEST_P(NodeActions, ARefusedChangeOfPermissionsShowsTheServersReply) {
  connectAndOpenWork();
  h().doubleClickNode(workNode("locked"));
  // Read before the attempt and compared afterwards, so the test needs no knowledge of the mode
  // the locked file was given.
  const unsigned before = modeOnDisk("locked/f.txt");
  remote::PropertiesDialog* dialog = openProperties("locked/f.txt");
  ASSERT_NE(dialog, nullptr);
  typeMode(dialog, "777");
  dialog->applyButton()->click();
  ASSERT_FALSE(h().boxes.texts().isEmpty());
  EXPECT_TRUE(h().boxes.texts().front().startsWith("FtpSetPermissions Extd Err: 5"))
      << h().boxes.texts().join("|").toStdString();
  EXPECT_EQ(modeOnDisk("locked/f.txt"), before);
  EXPECT_TRUE(h()->bConnected);
  dialog->close();
}

INSTANTIATE_FOR_LOCAL_SERVERS(NodeActions);

}  // namespace
}  // namespace windowtest
