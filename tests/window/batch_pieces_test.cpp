// The window's side of batches, piece by piece and without a server: what drags carry, several
// selected, drops turned into transfers, the context menus of the local lists, the conflict
// question, the progress dialog fed with snapshots, and the summary's words.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "local/list_drops.h"
#include "local/list_menus.h"
#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"
#include "platform/toolkit/drag_data.h"
#include "remote/tree_drops.h"
#include "support/drop_events.h"
#include "support/tree_probe.h"
#include "transfer/batch_progress_dialog.h"
#include "transfer/batch_report.h"
#include "transfer/conflict_dialog.h"

namespace {

using droptest::dropOn;
using droptest::setUriList;
using transfer::ConflictChoice;
using transfer::Direction;

// --- What a drag carries ---

TEST(DragData, LocalPathsTravelByteForByte) {
  // The space, percent sign and hash would change meaning in a URI unless they are
  // percent-encoded, and the Latin-1 bytes are not valid UTF-8, so a detour through plain Unicode
  // text would lose them.
  const QStringList paths = {"/tmp/plain.txt", "/tmp/with space/and%percent #hash.txt",
                             fromAnsi("/tmp/latin\xe9-\xff.bin"), "/tmp/\u00e9t\u00e9.txt"};
  QMimeData data;
  toolkit::setLocalPaths(data, paths);
  EXPECT_EQ(toolkit::localPathsIn(data), std::optional<QStringList>(paths));
  // The third slash begins the path after an empty host, and each line of the list ends in CR LF.
  EXPECT_TRUE(data.data("text/uri-list").startsWith("file:///tmp/plain.txt\r\n"));
}

// What file managers write, and what is refused whole.
TEST(DragData, AUriListIsTakenOnlyWhenEveryLineIsALocalFile) {
  struct Row {
    const char* list;
    std::optional<QStringList> paths;
  };
  // The host may be empty or localhost. One web address among the files refuses the whole list
  // instead of leaving it out, and "%00" is refused because it would decode to a NUL inside the
  // path. A list with no file in it gives nullopt, not an empty list.
  const std::vector<Row> rows = {
      {"file:///home/u/a.txt\r\nfile:///home/u/My%20Photos\r\n",
       QStringList{"/home/u/a.txt", "/home/u/My Photos"}},
      {"# a comment\nfile://localhost/srv/x\n", QStringList{"/srv/x"}},
      {"file:///home/u/caf%C3%A9\n", QStringList{"/home/u/caf\u00e9"}},
      {"file:///home/u/a.txt\r\nhttps://example.org/b.txt\r\n", std::nullopt},
      {"file://otherhost/home/u/a.txt\n", std::nullopt},
      {"ftp://127.0.0.1/a.txt\n", std::nullopt},
      {"file:relative.txt\n", std::nullopt},
      {"file:///home/u/a%00b\n", std::nullopt},
      {"# only a comment\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    QMimeData data;
    setUriList(data, row.list);
    EXPECT_EQ(toolkit::localPathsIn(data), row.paths);
  }
  // The address is offered as plain text only, without the text/uri-list format.
  QMimeData text;
  text.setText("file:///home/u/a.txt");
  EXPECT_EQ(toolkit::localPathsIn(text), std::nullopt) << "plain text is no file list";
}

TEST(DragData, TreeKeysTravelWhole) {
  QMimeData data;
  EXPECT_EQ(toolkit::treeKeysIn(data), std::nullopt);
  // The second key holds a line end and a stray byte, which a format with one key per line, or one
  // in strict UTF-8, could not bring back.
  const QStringList keys = {"127.0.0.1:21/docs", fromAnsi("127.0.0.1:21/odd\r\nname\xff")};
  toolkit::setTreeKeys(data, keys);
  EXPECT_EQ(toolkit::treeKeysIn(data), std::optional<QStringList>(keys));
  // Remote keys must not pass for local files, or a target that takes uploads would accept them.
  EXPECT_EQ(toolkit::localPathsIn(data), std::nullopt);
}

// --- The lists, with several selected ---

class ListsFixture : public testing::Test {
 protected:
  // The entries are made before the lists, which are then built on a folder that is already
  // filled. The path is cleaned first because the tests compare it, with "/" and a name appended,
  // to what the lists report.
  void SetUp() override {
    ASSERT_TRUE(scratch.isValid());
    root = QDir::cleanPath(scratch.path());
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
      QFile file(root + '/' + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(root).mkpath("sub/inner"));
    files = std::make_unique<toolkit::FileList>(nullptr, root);
    folders = std::make_unique<toolkit::DirList>(nullptr, root);
    files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QWidget* list :
         {static_cast<QWidget*>(files.get()), static_cast<QWidget*>(folders.get())}) {
      // The lists are shown at a fixed size because the tests aim at real item rectangles, and one
      // of them at a point that must lie below the last entry.
      list->resize(200, 200);
      list->show();
    }
  }
  // The menus' local actions tell only of failures, which these tests never cause.
  toolkit::MsgBoxFunction noBox = [](const QString& text, toolkit::MsgButtons) {
    ADD_FAILURE() << "unexpected message: " << text.toStdString();
    return toolkit::MsgAnswer::No;
  };
  // The point is in the viewport's coordinates, so events aimed with it have to go to the viewport
  // and not to the list. If no entry has exactly this text, the failure is recorded and a null
  // point comes back.
  QPoint centreOf(QListWidget& list, const QString& text) {
    const auto found = list.findItems(text, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << text.toStdString();
    return found.isEmpty() ? QPoint() : list.visualItemRect(found.front()).center();
  }
  void click(const QString& name, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(files->viewport(), Qt::LeftButton, keys, centreOf(*files, name));
  }

  // Members are destroyed in reverse order, so both lists are gone before the temporary folder
  // they show is deleted.
  QTemporaryDir scratch;
  QString root;
  std::unique_ptr<toolkit::FileList> files;
  std::unique_ptr<toolkit::DirList> folders;
};

TEST_F(ListsFixture, CtrlClickShiftClickAndCtrlASelectSeveralFiles) {
  click("b.txt");
  EXPECT_EQ(files->fileNames(), QStringList{"b.txt"});
  EXPECT_EQ(files->fileName(), "b.txt");
  click("d.txt", Qt::ControlModifier);
  EXPECT_EQ(files->fileNames(), (QStringList{"b.txt", "d.txt"}));
  click("b.txt", Qt::ControlModifier);
  EXPECT_EQ(files->fileNames(), QStringList{"d.txt"}) << "Ctrl-click takes a file out again";
  // A plain click drops the earlier selection and becomes the anchor, so the Shift-click that
  // follows takes everything from a.txt to c.txt, b.txt included.
  click("a.txt");
  click("c.txt", Qt::ShiftModifier);
  EXPECT_EQ(files->fileNames(), (QStringList{"a.txt", "b.txt", "c.txt"}));
  // Keys go to the list itself, unlike mouse clicks, which go to its viewport.
  QTest::keyClick(files.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(files->fileNames(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));
  click("c.txt");
  EXPECT_EQ(files->fileNames(), QStringList{"c.txt"}) << "a plain click selects one again";
}

TEST_F(ListsFixture, DraggedFilesAndFoldersCarryTheirPaths) {
  click("a.txt");
  click("c.txt", Qt::ControlModifier);
  // The model is asked directly for what a drag would carry, so no mouse drag has to be played.
  // The caller owns the object it returns, hence the unique_ptr.
  std::unique_ptr<QMimeData> data(
      files->model()->mimeData(files->selectionModel()->selectedIndexes()));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(toolkit::localPathsIn(*data), (QStringList{root + "/a.txt", root + "/c.txt"}));
  const auto sub = folders->findItems("sub", Qt::MatchExactly);
  ASSERT_EQ(sub.size(), 1);
  folders->setCurrentItem(sub.front());
  data.reset(folders->model()->mimeData(folders->selectionModel()->selectedIndexes()));
  EXPECT_EQ(toolkit::localPathsIn(*data), QStringList{root + "/sub"});
}

// Remote nodes dropped on the file list go into the folder it shows; on the folder list into
// the folder dropped on. Local files are no download.
TEST_F(ListsFixture, NodesDroppedOnTheListsDownloadIntoTheirFolder) {
  QStringList gotKeys;
  QString gotFolder;
  int calls = 0;
  new local::ListDrops(files.get(), folders.get(),
                       [&](const QStringList& keys, const QString& folder) {
                         gotKeys = keys;
                         gotFolder = folder;
                         ++calls;
                       });
  QMimeData nodes;
  toolkit::setTreeKeys(nodes, {"srv/docs", "srv/a.bin"});
  struct Row {
    const char* name;
    QWidget* target;
    QPoint point;
    QString folder;
  };
  // The first row drops on the entry "b.txt" and still expects the root: in the file list the
  // entry under the pointer doesn't matter. In the folder list it decides the target, "sub" giving
  // root + "/sub".
  const std::vector<Row> rows = {
      {"file list", files->viewport(), centreOf(*files, "b.txt"), root},
      {"folder entry", folders->viewport(), centreOf(*folders, "sub"), root + "/sub"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    calls = 0;
    EXPECT_TRUE(dropOn(row.target, row.point, nodes));
    EXPECT_EQ(calls, 0) << "the download waits until the drop has ended";
    // The callback is queued by the drop, and running the event loop here is what delivers it.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gotKeys, (QStringList{"srv/docs", "srv/a.bin"}));
    EXPECT_EQ(gotFolder, row.folder);
  }
  QMimeData local;
  toolkit::setLocalPaths(local, {root + "/a.txt"});
  calls = 0;
  EXPECT_FALSE(dropOn(files->viewport(), centreOf(*files, "b.txt"), local));
  // Queued events are run here as well, since a download wrongly started would otherwise go
  // unnoticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

// The menus' items; each mnemonic is unique in its menu.
TEST_F(ListsFixture, TheLocalListsMenusOfferUploads) {
  int filesUploaded = 0;
  int foldersUploaded = 0;
  new local::ListMenus(files.get(), folders.get(), noBox,
                       {[&] { ++filesUploaded; }, [&] { ++foldersUploaded; }});
  // The event is sent synchronously and the open popup is fetched afterwards, so this works only
  // while the menu opens without blocking. Without a menu the result is null, which the tests
  // assert on before using it.
  const auto menuOn = [](QListWidget& list, QPoint point) -> QMenu* {
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, list.viewport()->mapToGlobal(point));
    QApplication::sendEvent(list.viewport(), &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  };
  const auto texts = [](const QMenu& menu) {
    QStringList result;
    for (const QAction* item : menu.actions()) result << item->text();
    return result;
  };
  click("a.txt");
  click("b.txt", Qt::ControlModifier);
  QMenu* menu = menuOn(*files, centreOf(*files, "b.txt"));
  ASSERT_NE(menu, nullptr);
  // value(0) gives an empty string for an empty menu, so the comparison fails without an index out
  // of range.
  EXPECT_EQ(texts(*menu).value(0), "&Upload");
  EXPECT_EQ(treeprobe::mnemonicsOf(texts(*menu)).size(), texts(*menu).size());
  EXPECT_EQ(files->fileNames(), (QStringList{"a.txt", "b.txt"})) << "the selection stays";
  menu->actions()[0]->trigger();
  // The menu is hidden before the next one is asked for, because menuOn returns whichever popup is
  // active.
  menu->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(filesUploaded, 1);
  // Now d.txt is clicked while a.txt and b.txt are selected; the menu has to act on the file under
  // the pointer, so the selection moves to it.
  menu = menuOn(*files, centreOf(*files, "d.txt"));
  ASSERT_NE(menu, nullptr);
  menu->hide();
  EXPECT_EQ(files->fileNames(), QStringList{"d.txt"}) << "a file outside the selection is selected";

  menu = menuOn(*folders, centreOf(*folders, "sub"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(texts(*menu).value(0), "&Upload folder");
  EXPECT_EQ(treeprobe::mnemonicsOf(texts(*menu)).size(), texts(*menu).size());
  EXPECT_EQ(folders->currentItem()->text(), "sub");
  EXPECT_EQ(folders->path(), root) << "selecting a folder does not open it";
  menu->actions()[0]->trigger();
  menu->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(foldersUploaded, 1);
  // The point lies near the bottom of the 200 pixel high list, below its four files. With more
  // files in the fixture it could hit an entry.
  menu = menuOn(*files, QPoint(100, 190));
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(texts(*menu).contains("&Upload")) << "blank space has nothing to upload";
  menu->hide();
}

// --- Local files dropped on the remote tree ---

TEST(TreeDrops, LocalFilesDroppedOnAFolderNodeUploadThere) {
  toolkit::TreeView tree;
  tree.resize(300, 200);
  tree.show();
  tree.add({}, toolkit::Relationship::Child, "srv", "srv", toolkit::NodeKind::Root);
  // Each string is a name and the kind of node, split at the colon. The nodes' texts are whole
  // paths such as "srv/docs", by which the rows below find them and which the callback reports.
  for (const char* below : {"docs:closed", "open:open", "link:link", "a.txt:leaf"}) {
    const QStringList parts = QString(below).split(':');
    tree.add("srv", toolkit::Relationship::Child, "srv/" + parts[0], "srv/" + parts[0],
             treeprobe::kindShownAs(parts[1]));
  }
  // A node under a collapsed parent has no rectangle on screen to drop on.
  tree.expandAll();
  QStringList gotPaths;
  QString gotFolder;
  int calls = 0;
  new remote::TreeDrops(&tree, [&](const QStringList& paths, toolkit::TreeNode folder) {
    gotPaths = paths;
    gotFolder = folder.text();
    ++calls;
  });
  QMimeData fromDesktop;
  setUriList(fromDesktop, "file:///home/u/a.txt\r\nfile:///home/u/Photos\r\n");
  QMimeData fromWeb;
  setUriList(fromWeb, "file:///home/u/a.txt\r\nhttps://example.org/x\r\n");
  QMimeData nodes;
  toolkit::setTreeKeys(nodes, {"srv/a.txt"});
  struct Row {
    const char* name;
    const QMimeData* data;
    QString on;  // the node's text; empty: blank space below the nodes
    bool taken;
  };
  const std::vector<Row> rows = {
      {"closed folder", &fromDesktop, "srv/docs", true},
      {"open folder", &fromDesktop, "srv/open", true},
      {"root", &fromDesktop, "srv", true},
      {"link", &fromDesktop, "srv/link", true},
      {"file", &fromDesktop, "srv/a.txt", false},
      {"blank space", &fromDesktop, "", false},
      {"a web address among the files", &fromWeb, "srv/docs", false},
      {"remote nodes", &nodes, "srv/docs", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    calls = 0;
    // Blank space is a point near the bottom of the 200 pixel high view, below the five nodes.
    const QPoint point =
        row.on.isEmpty() ? QPoint(150, 190) : treeprobe::rectOf(tree, row.on).center();
    EXPECT_EQ(dropOn(tree.viewport(), point, *row.data), row.taken);
    // The loop runs for refused drops too, so that a call queued in spite of the refusal would be
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, row.taken ? 1 : 0);
    // The recorded paths and folder are not reset between rows, so without a call they would be
    // those of an earlier drop.
    if (!row.taken || calls == 0) continue;
    EXPECT_EQ(gotFolder, row.on);
    EXPECT_EQ(gotPaths, (QStringList{"/home/u/a.txt", "/home/u/Photos"}));
  }
}

// --- The conflict question ---

// Clicks the dialog's button whose caption is `caption`, with the tick set as given.
std::function<void(QDialog&)> answerWith(const QString& caption, bool tick) {
  // The function outlives this call, so it captures its own copies of the caption and the tick.
  return [caption, tick](QDialog& dialog) {
    dialog.findChild<QCheckBox*>()->setChecked(tick);
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      // Captions are compared with their ampersand, exactly as the button holds them; one that
      // matches no button clicks nothing.
      if (button->text() == caption) button->click();
    }
  };
}

TEST(ConflictDialog, EachChoiceAndTheTickMakeTheAnswer) {
  transfer::ConflictQuestion question;
  question.direction = Direction::Download;
  question.target = "/home/u/report.pdf";
  question.source = "/pub/report.pdf";
  question.sourceSize = 2048;
  question.targetSize = 1000;
  struct Row {
    const char* caption;
    bool tick;
    ConflictChoice choice;
  };
  // "&Overwrite" comes with the tick both off and on, which shows that the choice and the tick
  // reach the answer independently.
  const std::vector<Row> rows = {
      {"&Overwrite", false, ConflictChoice::Overwrite},
      {"Overwrite if the source is &newer", true, ConflictChoice::OverwriteIfNewer},
      {"&Skip", false, ConflictChoice::Skip},
      {"&Rename", true, ConflictChoice::Rename},
      {"Res&ume", false, ConflictChoice::Resume},
      {"&Overwrite", true, ConflictChoice::Overwrite},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    const transfer::ConflictAnswer answer =
        transfer::ConflictDialog::ask(nullptr, question, answerWith(row.caption, row.tick));
    EXPECT_EQ(answer.choice, row.choice);
    EXPECT_EQ(answer.sameForTheRest, row.tick);
  }
  // Escape closes the dialog without a button, which must count as skipping this one file and not
  // as an answer for the rest.
  const transfer::ConflictAnswer escaped = transfer::ConflictDialog::ask(
      nullptr, question, [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(escaped.choice, ConflictChoice::Skip) << "Escape loses nothing";
  EXPECT_FALSE(escaped.sameForTheRest);
}

TEST(ConflictDialog, TellsBothFilesAndItsMnemonicsAreUnique) {
  transfer::ConflictQuestion question;
  question.direction = Direction::Upload;
  // Only the last part of the path is shown, with the stray byte and the carriage return each as
  // U+FFFD. targetSize is left unset, which gives "size unknown". The text is compared only up to
  // "512 bytes, ", so the wording of the time after it stays open.
  question.target = "/srv/incoming/da\xfft\r.bin";
  question.sourceSize = 512;
  question.sourceModified = 0;
  const QString text = transfer::conflictText(question);
  EXPECT_TRUE(
      text.startsWith("\"da\ufffdt\ufffd.bin\" already exists on the server.\nThere: size unknown\n"
                      "Uploading: 512 bytes, "))
      << text.toStdString();
  transfer::ConflictDialog dialog(nullptr, question);
  QSet<QChar> letters;
  QStringList captions;
  // QAbstractButton takes in the tick box as well as the push buttons: five choices and the tick
  // make the six captions counted below.
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    const QString caption = button->text();
    captions << caption;
    const qsizetype amp = caption.indexOf('&');
    // This has to stop the test, because a missing ampersand gives -1 and the lines below would
    // then look at the first letter as if it were the mnemonic.
    ASSERT_GE(amp, 0) << caption.toStdString();
    // Mnemonics ignore case, so the letters are compared in lower case. This is why "Res&ume" uses
    // its u: r and s belong to "&Rename" and "&Skip".
    EXPECT_FALSE(letters.contains(caption[amp + 1].toLower())) << caption.toStdString();
    letters.insert(caption[amp + 1].toLower());
  }
  EXPECT_EQ(captions.size(), 6) << captions.join('|').toStdString();
}

// --- The progress dialog, fed with snapshots ---

TEST(BatchProgressDialog, SnapshotsInWords) {
  struct Row {
    const char* name;
    transfer::BatchProgress progress;
    QString text;
  };
  // While the walk is unfinished, the count reads "found so far" and the bytes stand without a
  // total. Files under way are shown by the last part of their path.
  transfer::BatchProgress walking;
  walking.filesDone = 3;
  walking.filesKnown = 40;
  walking.bytesDone = 512;
  walking.currentFiles = {"/pub/a.txt", "/pub/sub/b.txt"};
  // Each snapshot is a copy of the one before with a few fields changed, so a change to one also
  // reaches those made from it.
  transfer::BatchProgress whole = walking;
  whole.walkFinished = true;
  whole.bytesComplete = true;
  whole.bytesDone = 1 << 20;
  whole.bytesKnown = 3 << 20;
  // With 1 of 3 MiB done at 1 MiB per second, the 2 MiB left give "2 s left". Of the five current
  // files three are named, and the others become "and 2 more".
  whole.bytesPerSecond = 1 << 20;
  whole.currentFiles = {"/1", "/2", "/3", "/4", "/5"};
  transfer::BatchProgress sizesUnknown = whole;
  // bytesKnown is still set, but with an incomplete sum both the total and the time left are
  // dropped from the text.
  sizesUnknown.bytesComplete = false;
  sizesUnknown.currentFiles.clear();
  transfer::BatchProgress retrying = sizesUnknown;
  retrying.currentFiles = {"/pub/c.bin"};
  retrying.retry = 2;
  // The expected sizes come from sizeText itself, so this test checks how the line is put together
  // and not how a size is worded.
  const QString mb1 = sizeText(1 << 20);
  const std::vector<Row> rows = {
      {"walking", walking, "3 of 40 files found so far\n512 bytes\na.txt, b.txt"},
      {"whole", whole,
       "3 of 40 files\n" + mb1 + " of " + sizeText(3 << 20) + ", " + mb1 +
           "/s, 2 s left\n1, 2, 3 and 2 more"},
      {"sizes unknown", sizesUnknown, "3 of 40 files\n" + mb1 + ", " + mb1 + "/s"},
      {"retrying", retrying,
       "3 of 40 files\n" + mb1 + ", " + mb1 + "/s\nc.bin\nConnection lost, retrying (2 of 3)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(transfer::batchProgressText(row.progress), row.text);
  }
  int cancels = 0;
  transfer::BatchProgressDialog dialog(
      nullptr, Direction::Upload, [&] { ++cancels; }, 0);
  dialog.show();
  dialog.refresh(whole);
  EXPECT_EQ(dialog.labelText(), "Uploading\n" + rows[1].text);
  EXPECT_EQ(dialog.maximum(), 1000);
  // The bar follows the bytes: 1 of 3 MiB on a scale of 1000 is 333. By files, 3 of 40, it would
  // stand at 75.
  EXPECT_EQ(dialog.value(), 333);
}

TEST(BatchProgressDialog, CancelStopsTheBatchOnceAndTheDialogStaysUntilItEnds) {
  const std::vector<std::pair<const char*, std::function<void(QProgressDialog&)>>> ways = {
      {"button", [](QProgressDialog& dialog) { dialog.findChild<QPushButton*>()->click(); }},
      {"Escape", [](QProgressDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
      {"close", [](QProgressDialog& dialog) { dialog.close(); }},
  };
  for (const auto& [way, cancel] : ways) {
    SCOPED_TRACE(way);
    int cancels = 0;
    // Every way gets a dialog of its own, because once cancelled a dialog stays in that state.
    transfer::BatchProgressDialog dialog(
        nullptr, Direction::Download, [&] { ++cancels; }, 0);
    dialog.show();
    cancel(dialog);
    // The second attempt is the point of the test: it must neither cancel again nor hide the
    // dialog.
    cancel(dialog);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.labelText(), "Downloading\nCancelling...");
    // A snapshot may still arrive after the cancel, while the batch is coming to its end; it must
    // not replace the notice.
    dialog.refresh(transfer::BatchProgress{});
    EXPECT_EQ(dialog.detail(), "Cancelling...") << "progress no longer shows";
  }
}

// --- The summary's words ---

transfer::BatchProblem problem(transfer::ProblemKind kind, std::string path, std::string reason) {
  transfer::BatchProblem made;
  made.kind = kind;
  made.path = std::move(path);
  made.reason = std::move(reason);
  return made;
}

TEST(BatchReport, ListsWhatFailedAndWhyAndOffersToTryAgain) {
  using transfer::ProblemKind;
  transfer::BatchSummary nothing;
  EXPECT_EQ(transfer::batchReportText(nothing), "");
  transfer::BatchSummary mixed;
  // The skipped item stands between the two failures, so the expected text also shows that the
  // report groups by kind, failures first, with a count for each group. Line ends inside a path
  // become U+FFFD and can't break the report's own lines.
  mixed.problems = {
      problem(ProblemKind::Failed, "/pub/a.txt", "550 No such file."),
      problem(ProblemKind::Skipped, "/pub/bad\r\nname", "its name can't be a local file name"),
      problem(ProblemKind::Failed, "/pub/sub/b\xff.txt", "the connection was lost")};
  // Two empty entries are enough, as the text needs only to know that there is something to retry.
  // The summaries below leave this request unfilled, and their reports end without the question.
  mixed.retryRequest.sources.resize(2);
  EXPECT_EQ(transfer::batchReportText(mixed),
            "2 items could not be transferred:\r\n/pub/a.txt: 550 No such file.\r\n"
            "/pub/sub/b\ufffd.txt: the connection was lost\r\n\r\n1 item skipped:\r\n"
            "/pub/bad\ufffd\ufffdname: its name can't be a local file name\r\n\r\n"
            "Try those that failed again?");
  transfer::BatchSummary skippedOnly;
  skippedOnly.problems = {problem(ProblemKind::Skipped, "/l/fifo", "not a regular file")};
  EXPECT_EQ(transfer::batchReportText(skippedOnly),
            "1 item skipped:\r\n/l/fifo: not a regular file");
  EXPECT_FALSE(transfer::offersRetry(skippedOnly));
  transfer::BatchSummary chosenOnly;
  chosenOnly.problems = {problem(ProblemKind::Skipped, "/l/a.txt", "skipped as asked")};
  chosenOnly.problems[0].chosen = true;
  EXPECT_EQ(transfer::batchReportText(chosenOnly), "") << "what the user chose to skip is no news";
  // 40 failures with long reasons test both limits, on the number of lines and on their length.
  transfer::BatchSummary many;
  for (int i = 0; i < 40; ++i)
    many.problems.push_back(
        problem(ProblemKind::Failed, "/f" + std::to_string(i), std::string(500, 'x')));
  const QStringList lines = transfer::batchReportText(many).split("\r\n");
  // One heading, 15 problems and the closing line make 17, and 40 less 15 gives the "25 more". The
  // size is asserted first because lines[1] is read below.
  ASSERT_EQ(lines.size(), 17);
  EXPECT_EQ(lines.front(), "40 items could not be transferred:");
  EXPECT_EQ(lines.back(), "... and 25 more");
  // The reason alone has 500 characters, so the line must have been cut to meet this limit.
  EXPECT_LE(lines[1].size(), 161);
}

}  // namespace
