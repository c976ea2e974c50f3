// Renaming in place, refreshing, the properties dialog's editor and the copied address, in the
// real window against the scripted library: what is sent, and what the tree and dialogs show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "platform/toolkit/in_place_editor.h"
#include "platform/toolkit/permissions_editor.h"
#include "remote/address.h"
#include "session/server_field.h"
#include "support/fake_wininet.h"
#include "support/window_harness.h"

using toolkit::MsgAnswer;

namespace {

// The tests drive the tree with keys and menu actions as a user would, then compare three things:
// the commands recorded by the scripted library, the nodes in the tree and the boxes shown. SetUp
// leaves each test connected with just the top level listed; a folder's children appear once it is
// opened. Work that follows a key or a menu action may be queued, so the helpers let the event
// loop run before anything is checked.
class TreeManage : public testing::Test {
 protected:
  void SetUp() override {
    library.listings["/"].entries = {{"docs", 16}, {"a.txt", 128}, {"b.txt", 128}};
    library.listings["/docs"].entries = {{"old", 16}, {"c.txt", 128}};
    library.listings["/docs/old"].entries = {{"deep.txt", 128}};
    harness.start();
    harness.connect("srv", "u", "p");
    ASSERT_TRUE(harness->bConnected);
  }
  toolkit::TreeView* tree() { return harness->TreeView1; }
  // Looks the editor up anew on each call and gives null when none is open, so tests use it to
  // check that editing began and that it ended.
  toolkit::InPlaceEditor* editor() { return toolkit::InPlaceEditor::openOver(tree()); }
  void selectNode(const QString& key) { tree()->select(tree()->node(key)); }
  // F2 on the node, the name typed over the selected one, then Enter or Escape.
  void renameWithKeys(const QString& key, const QString& newName, Qt::Key end = Qt::Key_Return) {
    selectNode(key);
    QTest::keyClick(tree(), Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    editor()->setText(newName);
    QTest::keyClick(editor(), end);
    QTest::qWait(0);  // the rename follows the key, once the editor is gone
  }
  // The space after the name keeps out a function whose name merely begins the same, and rfind
  // from position 0 matches at the start of the call alone.
  std::vector<std::string> callsOf(const std::string& function) const {
    std::vector<std::string> found;
    for (const std::string& call : library.calls)
      if (call.rfind(function + " ", 0) == 0) found.push_back(call);
    return found;
  }
  QMenu* contextMenuOn(const QString& key) { return treeprobe::contextMenuOn(*tree(), key); }
  static QStringList texts(const QMenu& menu) {
    QStringList result;
    for (const QAction* action : menu.actions())
      if (!action->isSeparator()) result << action->text();
    return result;
  }

  FakeWinInet library;
  WindowHarness harness{library};
};

TEST_F(TreeManage, EnterRenamesOnTheServerAndTheNodeKeepsItsPlace) {
  // The index is kept to show that the same node carries on under the new name, in its old place
  // between docs and b.txt.
  const int index = tree()->node("srv/a.txt").index();
  selectNode("srv/a.txt");
  QTest::keyClick(tree(), Qt::Key_F2);
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->text(), "a.txt") << "the name alone, not the path";
  EXPECT_EQ(editor()->selectedText(), "a.txt");
  editor()->setText("z.txt");
  QTest::keyClick(editor(), Qt::Key_Return);
  QTest::qWait(0);
  EXPECT_EQ(editor(), nullptr);
  // Both paths are given in full from the root, so the command does not depend on the folder that
  // is current on the server.
  EXPECT_EQ(callsOf("FtpRenameFileA"), std::vector<std::string>{"FtpRenameFileA /a.txt /z.txt"});
  EXPECT_FALSE(tree()->node("srv/a.txt"));
  EXPECT_EQ(tree()->node("srv/z.txt").index(), index);
  EXPECT_EQ(harness.childrenOf("srv"), (QStringList{"docs:closed", "z.txt:leaf", "b.txt:leaf"}));
  EXPECT_EQ(tree()->selectedItem().text(), "srv/z.txt");
  EXPECT_TRUE(harness.boxes.shown.empty()) << harness.boxes.texts().join("|").toStdString();
}

TEST_F(TreeManage, EscapeAndAnUnchangedNameSendNothing) {
  renameWithKeys("srv/a.txt", "z.txt", Qt::Key_Escape);
  EXPECT_EQ(editor(), nullptr);
  // Enter on the same name counts as no change: no command is sent, and no box asks about a.txt
  // existing already.
  renameWithKeys("srv/a.txt", "a.txt");
  EXPECT_TRUE(callsOf("FtpRenameFileA").empty());
  EXPECT_TRUE(tree()->node("srv/a.txt"));
  EXPECT_TRUE(harness.boxes.shown.empty());
}

// Both levels are opened first, so the subtree has nodes to carry over. One command renames the
// folder on the server; the keys below it are rewritten in the tree, from srv/docs/old to
// srv/papers/old.
TEST_F(TreeManage, AnOpenFolderKeepsItsSubtreeAndFoldingUnderItsNewName) {
  harness.doubleClickNode("srv/docs");
  harness.doubleClickNode("srv/docs/old");
  ASSERT_EQ(harness.childrenOf("srv/docs/old"), QStringList{"deep.txt:leaf"});
  renameWithKeys("srv/docs", "papers");
  EXPECT_EQ(callsOf("FtpRenameFileA"), std::vector<std::string>{"FtpRenameFileA /docs /papers"});
  EXPECT_EQ(tree()->node("srv/papers").image(), "open");
  EXPECT_EQ(harness.childrenOf("srv/papers"), (QStringList{"old:open", "c.txt:leaf"}));
  EXPECT_EQ(harness.childrenOf("srv/papers/old"), QStringList{"deep.txt:leaf"});
  EXPECT_TRUE(treeprobe::expanded(*tree(), "srv/papers/old"));
  EXPECT_FALSE(tree()->node("srv/docs/old/deep.txt"));
}

TEST_F(TreeManage, NamesNoCommandCanCarryAreRefusedBeforeAnythingIsSent) {
  // Joined from parts because a literal with a NUL in it would be cut there when turned into a
  // QString from a plain character pointer.
  const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
  for (const QString& name :
       {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("x/y"),
        QStringLiteral("a\nb"), QStringLiteral("a\rb"), nul}) {
    SCOPED_TRACE(name.toStdString());
    // Cleared in each round so that exactly one box can be demanded for each name. The node keeps
    // its name after a refusal, which lets the next round start from srv/a.txt again.
    harness.boxes.clear();
    renameWithKeys("srv/a.txt", name);
    ASSERT_EQ(harness.boxes.shown.size(), 1u);
    EXPECT_TRUE(harness.boxes.shown[0].text.contains("can't be a name"))
        << harness.boxes.shown[0].text.toStdString();
  }
  EXPECT_TRUE(callsOf("FtpRenameFileA").empty());
  EXPECT_TRUE(tree()->node("srv/a.txt"));
}

TEST_F(TreeManage, ASiblingsNameIsAskedAboutFirst) {
  // The answer is scripted before the keys are pressed, because the question comes up while the
  // rename is being handled.
  harness.boxes.answer({MsgAnswer::No});
  renameWithKeys("srv/a.txt", "b.txt");
  ASSERT_EQ(harness.boxes.shown.size(), 1u);
  EXPECT_EQ(harness.boxes.shown[0].text,
            "\"b.txt\" already exists. Rename \"a.txt\" to it anyway? The server may replace it.");
  EXPECT_TRUE(callsOf("FtpRenameFileA").empty());
  EXPECT_TRUE(tree()->node("srv/b.txt"));

  harness.boxes.answer({MsgAnswer::Yes});
  renameWithKeys("srv/a.txt", "b.txt");
  EXPECT_EQ(callsOf("FtpRenameFileA"), std::vector<std::string>{"FtpRenameFileA /a.txt /b.txt"});
  // One b.txt is left, not two: keys in the tree are unique and the view turns down a rename to a
  // key in use, so the node that had the name must make way.
  EXPECT_EQ(harness.childrenOf("srv"), (QStringList{"docs:closed", "b.txt:leaf"}));
}

TEST_F(TreeManage, TheLoginFolderHasNoNameToChange) {
  selectNode("srv");
  QTest::keyClick(tree(), Qt::Key_F2);
  EXPECT_EQ(editor(), nullptr);
  EXPECT_EQ(harness.boxes.texts(), QStringList{"The login folder can't be renamed here."});
}

// The scripted listing is changed between key presses to play a server whose folder has changed.
// Old is still listed and keeps its subtree and folding, c.txt is gone and new.txt is added.
TEST_F(TreeManage, RefreshListsTheFolderAgainKeepingWhatIsStillThere) {
  harness.doubleClickNode("srv/docs");
  harness.doubleClickNode("srv/docs/old");
  library.listings["/docs"].entries = {{"old", 16}, {"new.txt", 128}};
  selectNode("srv/docs");
  QTest::keyClick(tree(), Qt::Key_F5);
  EXPECT_EQ(harness.childrenOf("srv/docs"), (QStringList{"old:open", "new.txt:leaf"}));
  EXPECT_EQ(harness.childrenOf("srv/docs/old"), QStringList{"deep.txt:leaf"});
  EXPECT_TRUE(treeprobe::expanded(*tree(), "srv/docs/old"));
  // A file's F5 lists its folder.
  library.listings["/docs"].entries = {{"new.txt", 128}};
  selectNode("srv/docs/new.txt");
  QTest::keyClick(tree(), Qt::Key_F5);
  EXPECT_EQ(harness.childrenOf("srv/docs"), QStringList{"new.txt:leaf"});
  // A folder never opened is opened.
  selectNode("srv");
  library.listings["/"].entries.push_back({"more", 16});
  library.listings["/more"].entries = {{"m.txt", 128}};
  QTest::keyClick(tree(), Qt::Key_F5);
  // Refreshing the parent shows the new folder closed, without listing what is in it; F5 on the
  // folder itself does that next.
  EXPECT_EQ(harness.childrenOf("srv").last(), "more:closed");
  selectNode("srv/more");
  QTest::keyClick(tree(), Qt::Key_F5);
  EXPECT_EQ(harness.childrenOf("srv/more"), QStringList{"m.txt:leaf"});
  EXPECT_TRUE(harness.boxes.shown.empty()) << harness.boxes.texts().join("|").toStdString();
}

// Each node's menu, with mnemonics unique in it.
TEST_F(TreeManage, EachNodeOffersWhatCanBeDoneWithIt) {
  struct Row {
    QString key;
    QStringList items;
  };
  const Row rows[] = {
      {"srv",
       {"&New folder", "Re&fresh", "Copy &address", "Parallel &transfers...", "Dis&connect"}},
      {"srv/docs",
       {"&Download", "&New folder", "Re&fresh", "&Rename", "De&lete", "&Properties",
        "Copy &address", "Parallel &transfers..."}},
      {"srv/a.txt",
       {"&Download", "&New folder", "&Rename", "De&lete", "&Properties", "Copy &address",
        "Parallel &transfers..."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key.toStdString());
    QMenu* menu = contextMenuOn(row.key);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(*menu), row.items);
    const QSet<QChar> mnemonics = treeprobe::mnemonicsOf(texts(*menu));
    // Mnemonics are gathered in a set, so two items sharing a letter, or one without any, would
    // make it smaller than the list of items.
    EXPECT_EQ(mnemonics.size(), row.items.size());
    menu->hide();
  }
}

TEST_F(TreeManage, TheMenusRenameOpensTheEditor) {
  QMenu* menu = contextMenuOn("srv/b.txt");
  ASSERT_NE(menu, nullptr);
  QAction* rename = nullptr;
  for (QAction* item : menu->actions()) {
    if (item->text() == "&Rename") rename = item;
  }
  ASSERT_NE(rename, nullptr);
  rename->trigger();
  // Gives queued work a turn before the editor is looked up.
  QTest::qWait(0);
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->text(), "b.txt");
}

// The address as a URL takes it: names' bytes percent-encoded, "/" in a name too, a folder's
// with a trailing "/", and never the password.
TEST_F(TreeManage, CopyAddressPutsTheNodesUrlOnTheClipboard) {
  // The byte FF is not valid UTF-8. The tree shows it as the lone surrogate DCFF, which is DC00
  // plus the byte, so it can be turned back into %FF in the address. The space becomes %20 and the
  // percent sign itself %25.
  library.listings["/"].entries.push_back({"sp ace%\xff", 128});
  library.listings["/"].entries.push_back({"x/y", 16});
  selectNode("srv");
  // The two entries were added after the connect, so the login folder has to be listed again
  // before their nodes exist.
  QTest::keyClick(tree(), Qt::Key_F5);
  struct Row {
    QString key;
    QString expected;
  };
  const Row rows[] = {
      {"srv", "ftp://u@srv:21/"},
      {"srv/docs", "ftp://u@srv:21/docs/"},
      {"srv/a.txt", "ftp://u@srv:21/a.txt"},
      {"srv/sp ace%" + QString(QChar(0xDCFF)), "ftp://u@srv:21/sp%20ace%25%FF"},
      {"srv/x/y", "ftp://u@srv:21/x%2Fy/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key.toStdString());
    QMenu* menu = contextMenuOn(row.key);
    ASSERT_NE(menu, nullptr);
    QAction* copy = nullptr;
    for (QAction* action : menu->actions())
      if (action->text() == "Copy &address") copy = action;
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    QTest::qWait(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), row.expected);
    // The password is "p", and a URL carrying it would read u:p@srv, so the text "p@" would give
    // it away.
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains("p@")) << "no password";
  }
}

TEST(Address, ServerUserAndSchemeAsTyped) {
  struct Row {
    QString server;
    QString user;
    QString expected;
  };
  // A port that was typed is kept; otherwise the scheme supplies it: 21 for ftp, 990 for ftps and
  // 22 for sftp. The "@" and ":" in the user name become %40 and %3A, as they would otherwise end
  // the name early. The sftp paths start at "~", the login folder.
  const Row rows[] = {
      {"127.0.0.1:2121", "u", "ftp://u@127.0.0.1:2121/f.txt"},
      {"[::1]:2121", "u", "ftp://u@[::1]:2121/f.txt"},
      {"[::1]", "u", "ftp://u@[::1]:21/f.txt"},
      {"ftps://host", "u", "ftps://u@host:990/f.txt"},
      {"host", "", "ftp://host:21/f.txt"},
      {"host", "me@home:x", "ftp://me%40home%3Ax@host:21/f.txt"},
      {"sftp://host", "u", "sftp://u@host:22/~/f.txt"},
      {"sftp://[::1]:2222", "", "sftp://[::1]:2222/~/f.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.server.toStdString());
    toolkit::TreeView tree;
    tree.add({}, toolkit::Relationship::Child, row.server, row.server, toolkit::NodeKind::Root);
    const toolkit::TreeNode file =
        tree.add(row.server, toolkit::Relationship::Child, row.server + "/f.txt",
                 row.server + "/f.txt", toolkit::NodeKind::File);
    const session::ServerConnection connection =
        session::connectionOf(session::parseServerField(row.server), row.user, "secret", true);
    EXPECT_EQ(remote::addressOf(file, connection), row.expected);
  }
}

// The boxes and the octal digits follow each other; the special bits live in the digits.
TEST(PermissionsEditor, BoxesAndOctalDigitsStayInStep) {
  toolkit::PermissionsEditor editor;
  QList<int> changes;
  QObject::connect(&editor, &toolkit::PermissionsEditor::modeChanged,
                   [&](int mode) { changes << mode; });
  // Octal 640 gives the owner read and write (0400 and 0200), the group read (040) and others
  // nothing, which the boxes below are checked against.
  editor.setMode(0640);
  EXPECT_EQ(editor.octal()->text(), "640");
  EXPECT_TRUE(editor.box(0400)->isChecked());
  EXPECT_TRUE(editor.box(0200)->isChecked());
  EXPECT_FALSE(editor.box(0100)->isChecked());
  EXPECT_TRUE(editor.box(040)->isChecked());
  EXPECT_FALSE(editor.box(04)->isChecked());
  EXPECT_TRUE(changes.isEmpty()) << "setting from code raises nothing";
  // A click counts as the user's change: 0640 with the bit 01 added is 0641, and the digits follow
  // at once.
  editor.box(01)->click();
  EXPECT_EQ(editor.mode(), 0641);
  EXPECT_EQ(editor.octal()->text(), "641");
  editor.octal()->clear();
  // Typed key by key, as setText would skip the path that user input takes. The leading 4 has no
  // box among those checked here, so it must survive in the mode.
  QTest::keyClicks(editor.octal(), "4755");
  EXPECT_EQ(editor.mode(), 04755);
  EXPECT_TRUE(editor.box(0100)->isChecked());
  EXPECT_TRUE(editor.box(01)->isChecked());
  // Taking 0100 from 04755 leaves 04655, so the box changes its own bit and nothing else.
  editor.box(0100)->click();
  EXPECT_EQ(editor.octal()->text(), "4655") << "the special bit stays";
  editor.octal()->clear();
  QTest::keyClicks(editor.octal(), "9");
  EXPECT_EQ(editor.octal()->text(), "") << "no digit past 7";
  // An empty field does not mean mode 0: the last mode stays until digits that can be read are
  // typed.
  EXPECT_EQ(editor.mode(), 04655);
  EXPECT_EQ(changes.last(), 04655);
}

}  // namespace
