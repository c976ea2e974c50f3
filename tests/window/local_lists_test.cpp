// The drive, folder and file lists as real widgets over real temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "platform/text/escaped_utf8.h"
#include "platform/toolkit/dir_list.h"
#include "platform/toolkit/drive_list.h"
#include "platform/toolkit/file_list.h"

using toolkit::DirList;
using toolkit::DriveList;
using toolkit::FileList;

namespace {

// A scratch tree, made the working directory for the test's life:
//   alpha/inner/  Beta/  .hidden/  A.txt  b.txt  .secret
class LocalLists : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.isValid());
    root = QDir::cleanPath(scratch.path());
    for (const char* folder : {"alpha/inner", "Beta", ".hidden"}) makeFolder(folder);
    for (const char* file : {"A.txt", "b.txt", ".secret"}) makeFile(file);
    previousWorkDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
  }
  void TearDown() override { QDir::setCurrent(previousWorkDir); }

  QString at(const QString& relative) const { return root + '/' + relative; }
  void makeFolder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(at(relative))); }
  void makeFile(const QString& relative) {
    QFile file(at(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  QTemporaryDir scratch;
  QString root;
  QString previousWorkDir;
};

QStringList texts(const QListWidget& list) {
  QStringList all;
  for (int i = 0; i < list.count(); ++i) all << list.item(i)->text();
  return all;
}

// Each entry as "text@level", the way the folder list indents it.
QStringList entries(const DirList& list) {
  QStringList all;
  for (int i = 0; i < list.count(); ++i) {
    const QListWidgetItem* item = list.item(i);
    all << item->text() + '@' + item->data(DirList::kLevelRole).toString();
  }
  return all;
}

QListWidgetItem* entry(const QListWidget& list, const QString& text) {
  const auto found = list.findItems(text, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.first();
}

// Clicks first: Qt ignores a lone double-click event.
void doubleClick(QListWidget& list, QListWidgetItem* item) {
  const QPoint centre = list.visualItemRect(item).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
}

void showOffscreen(QWidget& widget) {
  widget.resize(240, 400);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

// --- built-in art ------------------------------------------------------------------------

// The folder list draws from these, and so do the window and the tree when the working
// directory lacks its own copies; a broken resource list or an unreadable format shows here.
TEST(BuiltInArt, EveryPictureLoadsAtItsSize) {
  toolkit::DirList touchesTheResources;  // the lists register the built-in art
  const std::vector<std::tuple<QString, int, int>> rows = {
      {":/assets/open.bmp", 16, 16},         {":/assets/closed.bmp", 16, 16},
      {":/assets/leaf.bmp", 16, 16},         {":/assets/root.bmp", 16, 16},
      {":/assets/background.bmp", 563, 250}, {":/assets/vantreo.ico", 32, 32},
      {":/assets/vantreo.png", 32, 32},
  };
  for (const auto& [path, width, height] : rows) {
    const QPixmap picture(path);
    EXPECT_EQ(picture.size(), QSize(width, height)) << path.toStdString();
  }
  EXPECT_EQ(QImage(":/assets/vantreo.ico").pixelColor(0, 0).alpha(), 0);  // the mask works
  EXPECT_FALSE(touchesTheResources.item(0)->icon().isNull());
}

// --- drive names ------------------------------------------------------------------------

TEST(SystemDriveFor, DriveCIsTheRootFolderAndOtherNamesPassThrough) {
  const std::vector<std::pair<QString, QString>> rows = {
      {"c:", "/"},    {"C:", "/"},        {"c:/", "/"}, {"C:\\", "/"}, {"d:", "d:"},
      {"cc:", "cc:"}, {"/home", "/home"}, {"", ""},     {"/", "/"},    {"/media/c:", "/media/c:"}};
  for (const auto& [name, expected] : rows) {
    EXPECT_EQ(toolkit::systemDriveFor(name), expected) << name.toStdString();
  }
}

TEST(SystemDrives, OffersTheRootAndHomeOnceEachAndOnlyFolders) {
  const QStringList drives = toolkit::systemDrives();
  ASSERT_FALSE(drives.isEmpty());
  EXPECT_EQ(drives.first(), "/");
  EXPECT_TRUE(drives.contains(QDir::cleanPath(QDir::homePath())));
  EXPECT_EQ(QSet<QString>(drives.begin(), drives.end()).size(), drives.size())
      << drives.join(' ').toStdString();
  for (const QString& drive : drives) {
    EXPECT_TRUE(QFileInfo(drive).isDir()) << drive.toStdString();
    EXPECT_FALSE(drive.startsWith("/proc") || drive.startsWith("/sys")) << drive.toStdString();
  }
}

// --- drive list -------------------------------------------------------------------------

class DriveListTest : public LocalLists {
 protected:
  std::unique_ptr<DriveList> make() {
    auto list = std::make_unique<DriveList>([this] { return QStringList{"/", root}; });
    QObject::connect(list.get(), &QComboBox::currentIndexChanged,
                     [this, raw = list.get()] { seen << raw->drive(); });
    return list;
  }
  QStringList seen;  // drive() as each change event saw it
};

TEST_F(DriveListTest, StartsOnTheDriveHoldingTheCurrentFolder) {
  ASSERT_TRUE(QDir::setCurrent(at("alpha/inner")));
  EXPECT_EQ(make()->drive(), root);
  ASSERT_TRUE(QDir::setCurrent("/"));
  EXPECT_EQ(make()->drive(), "/");
  EXPECT_TRUE(seen.isEmpty());
}

TEST_F(DriveListTest, SettingFromCodeRaisesOnChangeInsideTheCallWhenTheDriveChanges) {
  struct Row {
    const char* what;
    QString set;
    QString expected;  // drive() afterwards, and as the change event saw it
    bool raised;
  };
  const std::vector<Row> rows = {
      {"another listed drive", "/", "/", true},
      {"the drive already chosen", root, root, false},
      {"drive c: is the root folder", "C:", "/", true},
      {"a drive the list lacks is added", "/nowhere", "/nowhere", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    seen.clear();
    auto list = make();  // starts on `root`, the current folder
    const int before = list->count();
    list->setDrive(row.set);
    EXPECT_EQ(list->drive(), row.expected);
    EXPECT_EQ(seen, row.raised ? QStringList{row.expected} : QStringList{});
    EXPECT_EQ(list->findText(row.expected), list->currentIndex());
    EXPECT_EQ(list->count(), before + (row.set == "/nowhere" ? 1 : 0));
  }
}

TEST_F(DriveListTest, AUserPickRaisesOnChange) {
  auto list = make();
  QTest::keyClick(list.get(), Qt::Key_Up);
  EXPECT_EQ(list->drive(), "/");
  EXPECT_EQ(seen, QStringList{"/"});
}

// The fallback shape: a change handler that sets another drive from inside its own event.
TEST_F(DriveListTest, ASetFromInsideOnChangeRunsNestedAndWins) {
  auto list = make();
  QObject::connect(list.get(), &QComboBox::currentIndexChanged, [&] {
    if (list->drive() == "/unreadable") list->setDrive("c:");
  });
  list->setDrive("/unreadable");
  EXPECT_EQ(seen, (QStringList{"/unreadable", "/"}));
  EXPECT_EQ(list->drive(), "/");
}

// --- folder list ------------------------------------------------------------------------

class DirListTest : public LocalLists {
 protected:
  void SetUp() override {
    LocalLists::SetUp();
    list = std::make_unique<DirList>();
    QObject::connect(list.get(), &DirList::changed, [this] { seen << list->path(); });
  }
  // The ancestors of `path` down to itself, as the folder list shows them.
  static QStringList ancestors(const QString& path) {
    QStringList shown = {"/@0"};
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) shown << parts[i] + '@' + QString::number(i + 1);
    return shown;
  }
  std::unique_ptr<DirList> list;
  QStringList seen;  // path() as each change event saw it
};

TEST_F(DirListTest, StartsOnTheCurrentFolderShowingAncestorsThenVisibleSubfolders) {
  EXPECT_EQ(list->path(), root);
  const QString level = QString::number(root.count('/') + 1);
  const QStringList subfolders = {"alpha@" + level, "Beta@" + level};
  EXPECT_EQ(entries(*list), ancestors(root) + subfolders);
  EXPECT_EQ(list->currentItem()->text(), QDir(root).dirName());
  EXPECT_TRUE(seen.isEmpty());
}

TEST_F(DirListTest, SettingAReadableFolderMovesThereAndRaisesOnChangeInsideTheCall) {
  struct Row {
    QString set;
    QString expected;
  };
  const std::vector<Row> rows = {
      {at("alpha"), at("alpha")},
      {at("alpha/../Beta/"), at("Beta")},     // cleaned
      {"../alpha/inner", at("alpha/inner")},  // relative to the open folder (Beta)
      {"c:", "/"},
      {"/", "/"},  // the folder already open: opened again, and raised all the same
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set.toStdString());
    seen.clear();
    EXPECT_TRUE(list->setPath(row.set));
    EXPECT_EQ(list->path(), row.expected);
    EXPECT_EQ(seen, QStringList{row.expected});
    EXPECT_EQ(entries(*list).mid(0, ancestors(row.expected).size()), ancestors(row.expected));
  }
  list->setPath(at("alpha"));
  EXPECT_EQ(entries(*list),
            ancestors(at("alpha")) + QStringList{"inner@" + QString::number(root.count('/') + 2)});
}

// A deep folder puts its own entry below many ancestors: in a short list it must be scrolled
// to, whether the list was filled while hidden in a shown window (as the window's is until
// the first connection) or while shown.
TEST_F(DirListTest, TheOpenFolderIsInViewOnceShownAndAfterEachChange) {
  QString deep = "d";
  for (int level = 1; level < 24; ++level) deep += "/d";
  makeFolder(deep);
  for (int i = 0; i < 30; ++i) makeFolder(deep + "/sub" + QString::number(i));
  QWidget window;
  window.resize(240, 160);
  DirList* inner = new DirList(&window);
  inner->setGeometry(0, 0, 200, 120);
  inner->hide();
  showOffscreen(window);
  const auto inView = [inner] {
    const QListWidgetItem* open = inner->currentItem();
    const QRect row = open != nullptr ? inner->visualItemRect(open) : QRect();
    return row.isValid() && row.top() >= 0 && row.bottom() < inner->viewport()->height();
  };
  ASSERT_TRUE(inner->setPath(at(deep)));
  inner->show();
  QApplication::processEvents();
  EXPECT_EQ(inner->currentItem()->data(DirList::kPathRole).toString(), at(deep));
  EXPECT_TRUE(inView());
  for (const QString& path : {root, at(deep + "/sub7"), at(deep.left(21))}) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(inner->setPath(path));
    EXPECT_TRUE(inView());
  }
}

TEST_F(DirListTest, AFolderThatCannotBeReadFailsAndChangesNothing) {
  std::vector<std::pair<const char*, QString>> rows = {
      {"missing folder", at("missing")},
      {"a file, not a folder", at("A.txt")},
      {"missing drive", "q:"},
  };
  // Root reads a mode-000 folder all the same, so that case only means something for others.
  if (geteuid() != 0) {
    makeFolder("locked");
    ASSERT_EQ(::chmod(at("locked").toLocal8Bit().constData(), 0), 0);
    rows.emplace_back("folder with mode 000", at("locked"));
  }
  const QStringList before = entries(*list);
  for (const auto& [what, path] : rows) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(list->setPath(path));
    EXPECT_EQ(list->path(), root);
    EXPECT_EQ(entries(*list), before);
    EXPECT_TRUE(seen.isEmpty());
  }
  ::chmod(at("locked").toLocal8Bit().constData(), 0700);
}

TEST_F(DirListTest, DoubleClickingAnEntryOpensIt) {
  const QString parent = QFileInfo(root).absolutePath();
  const std::vector<std::pair<QString, QString>> rows = {
      {"alpha", at("alpha")},            // a subfolder
      {QDir(parent).dirName(), parent},  // an ancestor: back up
      {"/", "/"},
  };
  showOffscreen(*list);
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text.toStdString());
    ASSERT_TRUE(list->setPath(root));
    seen.clear();
    QListWidgetItem* item = entry(*list, text);
    ASSERT_NE(item, nullptr);
    doubleClick(*list, item);
    EXPECT_EQ(list->path(), expected);
    EXPECT_EQ(seen, QStringList{expected});
  }
}

TEST_F(DirListTest, EnterOpensTheCurrentEntryButASingleClickDoesNot) {
  showOffscreen(*list);
  QListWidgetItem* beta = entry(*list, "Beta");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(beta).center());
  EXPECT_EQ(list->path(), root);
  EXPECT_TRUE(seen.isEmpty());
  QTest::keyClick(list.get(), Qt::Key_Return);
  EXPECT_EQ(list->path(), at("Beta"));
  EXPECT_EQ(seen, QStringList{at("Beta")});
}

// --- file list --------------------------------------------------------------------------

class FileListTest : public LocalLists {
 protected:
  FileList list;  // built before SetUp moves into the scratch tree: each test sets its folder
};

// Names that are no UTF-8 (a download keeps a server's Latin-1 name byte for byte) show with a
// replacement mark, and the lists hand back the bytes: the folder opens, the file can be put.
TEST_F(DirListTest, NamesInOtherBytesShowAndOpen) {
  const std::string folderBytes = (root.toStdString() + "/dir\xe9");
  ASSERT_EQ(::mkdir(folderBytes.c_str(), 0700), 0);
  FILE* file = ::fopen((folderBytes + "/in\xe8.txt").c_str(), "w");
  ASSERT_NE(file, nullptr);
  ::fclose(file);
  list->setPath(root);
  QListWidgetItem* shown = entry(*list, "dir\uFFFD");
  ASSERT_NE(shown, nullptr) << texts(*list).join(",").toStdString();
  ASSERT_TRUE(list->setPath(shown->data(DirList::kPathRole).toString()));
  EXPECT_EQ(toAnsi(list->path()), folderBytes);
  FileList files;
  ASSERT_TRUE(files.setPath(list->path()));
  EXPECT_EQ(texts(files), QStringList{"in\uFFFD.txt"});
  files.setCurrentRow(0);
  EXPECT_EQ(toAnsi(files.fileName()), "in\xe8.txt");
}

TEST_F(FileListTest, StartsOnTheCurrentFolder) {
  FileList here;
  EXPECT_EQ(here.path(), root);
  EXPECT_EQ(texts(here), (QStringList{"A.txt", "b.txt"}));
}

TEST_F(FileListTest, ListsVisibleFilesOnlySortedByName) {
  makeFile("alpha/z.bin");
  makeFile("alpha/B.doc");
  makeFile("alpha/a.doc");
  makeFile("alpha/.dotfile");
  struct Row {
    QString set;
    QString path;
    QStringList files;
  };
  const std::vector<Row> rows = {
      {root, root, {"A.txt", "b.txt"}},
      {at("alpha"), at("alpha"), {"a.doc", "B.doc", "z.bin"}},
      {at("alpha/inner/"), at("alpha/inner"), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set.toStdString());
    EXPECT_TRUE(list.setPath(row.set));
    EXPECT_EQ(list.path(), row.path);
    EXPECT_EQ(texts(list), row.files);
  }
}

TEST_F(FileListTest, AFolderThatCannotBeReadEmptiesTheList) {
  for (const QString& path : {at("missing"), at("A.txt")}) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(list.setPath(root));
    list.setCurrentRow(0);
    EXPECT_FALSE(list.setPath(path));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.fileName(), "");
  }
}

TEST_F(FileListTest, FileNameIsTheOneSelectedFileOrEmpty) {
  ASSERT_TRUE(list.setPath(root));
  showOffscreen(list);
  EXPECT_EQ(list.fileName(), "");
  auto click = [&](const QString& text, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, keys,
                      list.visualItemRect(entry(list, text)).center());
  };
  click("b.txt");
  EXPECT_EQ(list.fileName(), "b.txt");
  click("A.txt", Qt::ControlModifier);  // a second file replaces the first
  EXPECT_EQ(list.fileName(), "A.txt");
  EXPECT_EQ(list.selectedItems().size(), 1);
  list.clearSelection();
  EXPECT_EQ(list.fileName(), "");
}

TEST_F(FileListTest, RefreshPicksUpChangesAndKeepsTheSelectionWhileTheFileExists) {
  ASSERT_TRUE(list.setPath(root));
  list.setCurrentItem(entry(list, "b.txt"));
  makeFile("a0.txt");
  list.refresh();
  EXPECT_EQ(texts(list), (QStringList{"A.txt", "a0.txt", "b.txt"}));
  EXPECT_EQ(list.fileName(), "b.txt");
  ASSERT_TRUE(QFile::remove(at("b.txt")));
  list.refresh();
  EXPECT_EQ(texts(list), (QStringList{"A.txt", "a0.txt"}));
  EXPECT_EQ(list.fileName(), "");
}

}  // namespace
