// The local lists' context menus and F5 in the real window, on real temporary folders: what
// each item does to the disk, and that nothing is ever deleted outright.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QUrl>

#include "platform/toolkit/in_place_editor.h"
#include "support/fake_wininet.h"
#include "support/tree_probe.h"
#include "support/window_harness.h"

namespace {

// Where the desktop would have opened things.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  // Qt calls this slot by its name, given as a string in setUrlHandler, so the class needs
  // Q_OBJECT and the moc include that ends the file. Renaming it would still compile but would
  // record nothing.
  void open(const QUrl& url) { urls << url; }
};

// The fixture runs the real window over a small tree: a.txt, b.txt and sub/inner/x.txt. Tests act
// through choose() and typeName(), then compare three things: the disk, the rows of the lists and
// the message boxes the harness collected.
class LocalMenus : public testing::Test {
 protected:
  // The harness member already exists here, so its work folder can be filled before start().
  void SetUp() override {
    // The trash used is the home folder's: both point into the test's own folder.
    previousHome_ = qgetenv("HOME");
    qputenv("HOME", root().toUtf8());
    write("a.txt", "a");
    write("b.txt", "b");
    QDir(root()).mkpath("sub/inner");
    write("sub/inner/x.txt", "x");
    harness.start();
    ASSERT_TRUE(harness->Dir1->setPath(root()));  // the lists were read before the files came
  }
  // Runs even when a failed ASSERT ends a test early, so neither the URL handler nor the changed
  // HOME reaches the next test.
  void TearDown() override {
    QDesktopServices::unsetUrlHandler("file");
    qputenv("HOME", previousHome_);
  }
  QString root() const { return harness.workDir.path(); }
  // The desktop trash layout keeps the trashed entries themselves under Trash/files. The variable
  // is read at each call, so it has to be set by then.
  QString trashed(const QString& name) const {
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/" + name;
  }
  // Creates the file or empties an existing one; the parent folder must exist. A failed open ends
  // only this helper, not the test that called it.
  void write(const QString& name, const QByteArray& bytes) {
    QFile file(root() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // Takes the last match because the folder list shows ancestors above subfolders: if a folder on
  // the way to the work folder were also called "sub", the first match would be that ancestor.
  // Null when no row has the text.
  QListWidgetItem* itemOf(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.last();
  }
  // A right-click on the row showing `text` (blank space when empty); the menu it opened.
  QMenu* menuOn(QListWidget* list, const QString& text) {
    // Two pixels above the bottom edge is blank only while the rows do not fill the list, which
    // holds for the few files used here.
    QPoint point(5, list->viewport()->height() - 2);
    if (!text.isEmpty()) {
      QListWidgetItem* item = itemOf(list, text);
      if (!item) return nullptr;
      point = list->visualItemRect(item).center();
    }
    // The context menu event is sent directly and handled before sendEvent returns, so the menu
    // can be looked up at once.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(list->viewport(), &event);
    // The menu is looked for under the file list even when the folder list was clicked. A menu
    // left hidden from an earlier call counts as none.
    QMenu* menu = harness->File1->findChild<QMenu*>();
    return menu && menu->isVisible() ? menu : nullptr;
  }
  static QStringList texts(const QMenu& menu) {
    QStringList result;
    for (const QAction* action : menu.actions()) result << action->text();
    return result;
  }
  // `item` must match the action's text exactly, ampersand included. False means that no menu
  // opened or that it lacks the item.
  bool choose(QListWidget* list, const QString& text, const QString& item) {
    QMenu* menu = menuOn(list, text);
    if (!menu) return false;
    for (QAction* action : menu->actions()) {
      if (action->text() != item) continue;
      // Triggering an action from code does not close its menu as a real click would, so it is
      // hidden first.
      menu->hide();
      action->trigger();
      QTest::qWait(0);  // the item's work follows the click
      return true;
    }
    return false;
  }
  toolkit::InPlaceEditor* editorOver(QListWidget* list) {
    return toolkit::InPlaceEditor::openOver(list);
  }
  // Replaces the whole name in the open editor, then ends the edit: Return commits, Escape
  // abandons. The wait lets work queued by the key run before the caller checks the disk.
  void typeName(QListWidget* list, const QString& name, Qt::Key end = Qt::Key_Return) {
    toolkit::InPlaceEditor* editor = editorOver(list);
    ASSERT_NE(editor, nullptr);
    editor->setText(name);
    QTest::keyClick(editor, end);
    QTest::qWait(0);
  }
  QStringList files() {
    QStringList names;
    for (int row = 0; row < harness->File1->count(); ++row)
      names << harness->File1->item(row)->text();
    return names;
  }

  // Declared before the harness, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  FakeWinInet library;
  WindowHarness harness{library};

 private:
  QByteArray previousHome_;
};

// Mnemonics are unique in each menu, and "U" is Upload's alone.
TEST_F(LocalMenus, EachListOffersWhatSuitsTheRow) {
  struct Row {
    QListWidget* list;
    QString text;
    QStringList items;
  };
  const QStringList entryItems{"&Open", "&Rename", "Move to &trash", "&New folder"};
  // The open folder's own row. Like the "/" row, an ancestor, it offers neither Rename nor Move to
  // trash.
  const QString folderName = QDir(root()).dirName();
  const Row rows[] = {
      {harness->File1, "a.txt", QStringList{"&Upload"} + entryItems},
      {harness->File1, "", {"&New folder"}},
      {harness->Dir1, "sub", QStringList{"&Upload folder"} + entryItems},
      {harness->Dir1, folderName, {"&Upload folder", "&Open", "&New folder"}},
      {harness->Dir1, "/", {"&Upload folder", "&Open", "&New folder"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.toStdString());
    QMenu* menu = menuOn(row.list, row.text);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(*menu), row.items);
    EXPECT_EQ(treeprobe::mnemonicsOf(texts(*menu)).size(), row.items.size());
    // Hidden so that the next row's lookup cannot take this menu for its own.
    menu->hide();
  }
}

TEST_F(LocalMenus, MoveToTrashMovesFilesAndFoldersIntoTheTrash) {
  ASSERT_TRUE(choose(harness->File1, "a.txt", "Move to &trash"));
  EXPECT_FALSE(QFile::exists(root() + "/a.txt"));
  EXPECT_TRUE(QFile::exists(trashed("a.txt")));
  // The row goes without an F5: the action itself brings the list up to date.
  EXPECT_EQ(files(), QStringList{"b.txt"});
  ASSERT_TRUE(choose(harness->Dir1, "sub", "Move to &trash"));
  EXPECT_FALSE(QFile::exists(root() + "/sub"));
  EXPECT_TRUE(QFile::exists(trashed("sub") + "/inner/x.txt"));
  EXPECT_EQ(itemOf(harness->Dir1, "sub"), nullptr);
  EXPECT_TRUE(harness.boxes.shown.empty()) << harness.boxes.texts().join("|").toStdString();
}

// A data folder that is a file leaves no room for a trash.
TEST_F(LocalMenus, WithoutATrashNothingIsDeleted) {
  write("data", "in the way");
  ASSERT_TRUE(choose(harness->File1, "a.txt", "Move to &trash"));
  EXPECT_TRUE(QFile::exists(root() + "/a.txt"));
  ASSERT_EQ(harness.boxes.shown.size(), 1u);
  EXPECT_TRUE(harness.boxes.shown[0].text.startsWith("a.txt could not be moved to the trash"))
      << harness.boxes.shown[0].text.toStdString();
  EXPECT_TRUE(harness.boxes.shown[0].text.endsWith("Nothing was deleted."));
  EXPECT_FALSE(QFile::exists(root() + "/files")) << "the working folder is no trash";
}

TEST_F(LocalMenus, RenameInPlaceNeverReplacesAnotherEntry) {
  ASSERT_TRUE(choose(harness->File1, "a.txt", "&Rename"));
  ASSERT_NE(editorOver(harness->File1), nullptr);
  EXPECT_EQ(editorOver(harness->File1)->text(), "a.txt");
  typeName(harness->File1, "c.txt");
  EXPECT_FALSE(QFile::exists(root() + "/a.txt"));
  EXPECT_TRUE(QFile::exists(root() + "/c.txt"));
  EXPECT_EQ(files(), (QStringList{"b.txt", "c.txt"}));
  EXPECT_EQ(harness->File1->fileName(), "c.txt");

  ASSERT_TRUE(choose(harness->File1, "c.txt", "&Rename"));
  typeName(harness->File1, "b.txt");
  EXPECT_EQ(harness.boxes.texts(), QStringList{"c.txt was not renamed: b.txt already exists."});
  // c.txt holds "a", so finding "b" here shows that the refused rename left the other file's
  // contents alone.
  QFile kept(root() + "/b.txt");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "b");

  harness.boxes.clear();
  // A parent reference, a path and an empty name are each refused with one box, hence three. Each
  // pass finds c.txt again, so no refusal renamed it.
  for (const QString& name : {QString(".."), QString("x/y"), QString()}) {
    ASSERT_TRUE(choose(harness->File1, "c.txt", "&Rename"));
    typeName(harness->File1, name);
  }
  EXPECT_EQ(harness.boxes.shown.size(), 3u);
  ASSERT_TRUE(choose(harness->Dir1, "sub", "&Rename"));
  typeName(harness->Dir1, "renamed", Qt::Key_Escape);
  EXPECT_TRUE(QFile::exists(root() + "/sub"));
  ASSERT_TRUE(choose(harness->Dir1, "sub", "&Rename"));
  typeName(harness->Dir1, "renamed");
  EXPECT_TRUE(QFile::exists(root() + "/renamed/inner/x.txt"));
  EXPECT_NE(itemOf(harness->Dir1, "renamed"), nullptr);
}

TEST_F(LocalMenus, NewFolderIsMadeAndNamedInPlace) {
  ASSERT_TRUE(choose(harness->File1, "", "&New folder"));
  EXPECT_TRUE(QFileInfo(root() + "/New folder").isDir());
  // The command came from the file list, but the editor opens over the folder list, where the new
  // folder's row is.
  ASSERT_NE(editorOver(harness->Dir1), nullptr);
  typeName(harness->Dir1, "named");
  EXPECT_TRUE(QFileInfo(root() + "/named").isDir());
  EXPECT_FALSE(QFile::exists(root() + "/New folder"));
  // Escape abandons only the naming: the folder stays as "New folder", so the second one has to
  // become "New folder 2".
  ASSERT_TRUE(choose(harness->File1, "", "&New folder"));
  typeName(harness->Dir1, "ignored", Qt::Key_Escape);
  ASSERT_TRUE(choose(harness->File1, "", "&New folder"));
  typeName(harness->Dir1, "ignored", Qt::Key_Escape);
  EXPECT_TRUE(QFileInfo(root() + "/New folder").isDir());
  EXPECT_TRUE(QFileInfo(root() + "/New folder 2").isDir());
  EXPECT_TRUE(harness.boxes.shown.empty()) << harness.boxes.texts().join("|").toStdString();
}

// A folder's menu makes the new folder inside that folder, a subfolder's or an ancestor's, and
// opens it there so that the new folder is named in place; the lists and the drive follow.
TEST_F(LocalMenus, NewFolderFromAFoldersMenuIsMadeInsideThatFolder) {
  const QString sub = QDir::cleanPath(root() + "/sub");
  ASSERT_TRUE(choose(harness->Dir1, "sub", "&New folder"));
  EXPECT_TRUE(QFileInfo(sub + "/New folder").isDir());
  EXPECT_FALSE(QFile::exists(root() + "/New folder")) << "made in the open folder";
  EXPECT_EQ(harness->Dir1->path(), sub);
  EXPECT_EQ(harness->File1->path(), sub);
  typeName(harness->Dir1, "made in sub");
  EXPECT_TRUE(QFileInfo(sub + "/made in sub").isDir());
  EXPECT_FALSE(QFile::exists(sub + "/New folder"));

  // sub is now the open folder, so this row is an ancestor, and the lists must move back up to it.
  ASSERT_TRUE(choose(harness->Dir1, QDir(root()).dirName(), "&New folder"));
  typeName(harness->Dir1, "made in root");
  EXPECT_TRUE(QFileInfo(root() + "/made in root").isDir());
  EXPECT_EQ(harness->Dir1->path(), QDir::cleanPath(root()));
  EXPECT_EQ(harness->Drive1->drive(), QDir::cleanPath(root())) << "the drive of the lists";
  EXPECT_TRUE(harness.boxes.shown.empty()) << harness.boxes.texts().join("|").toStdString();
}

TEST_F(LocalMenus, F5ReadsBothListsAgain) {
  write("late.txt", "l");
  QDir(root()).mkdir("later");
  harness->File1->setCurrentItem(itemOf(harness->File1, "b.txt"));
  // F5 in the file list must also show the new folder in the folder list; below, F5 in the folder
  // list must drop the removed file from the file list.
  QTest::keyClick(harness->File1, Qt::Key_F5);
  EXPECT_EQ(files(), (QStringList{"a.txt", "b.txt", "late.txt"}));
  EXPECT_EQ(harness->File1->fileName(), "b.txt") << "the selection stays";
  EXPECT_NE(itemOf(harness->Dir1, "later"), nullptr);
  QFile::remove(root() + "/late.txt");
  QTest::keyClick(harness->Dir1, Qt::Key_F5);
  EXPECT_EQ(files(), (QStringList{"a.txt", "b.txt"}));
}

TEST_F(LocalMenus, OpenHandsTheEntryToTheDesktop) {
  OpenedUrls opened;
  QDesktopServices::setUrlHandler("file", &opened, "open");
  ASSERT_TRUE(choose(harness->File1, "a.txt", "&Open"));
  ASSERT_TRUE(choose(harness->Dir1, "sub", "&Open"));
  EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(root() + "/a.txt"),
                                      QUrl::fromLocalFile(root() + "/sub")}));
  // `opened` is destroyed when the test body ends, before TearDown, so the handler is removed
  // while its receiver still exists.
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_TRUE(harness.boxes.shown.empty());
}

}  // namespace

#include "local_menus_test.moc"
