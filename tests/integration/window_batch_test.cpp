// Many files and whole folders in one go in the real window against real servers: several
// selected for Get and Put, the context menus, drag and drop, the conflict question, Cancel,
// and the summary of what failed; with the bytes checked on both sides.
#include <utime.h>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

#include "integration/window_fixture.h"
#include "platform/inet/limits.h"
#include "platform/toolkit/drag_data.h"
#include "support/drop_events.h"
#include "support/tree_probe.h"
#include "transfer/batch_progress_dialog.h"
#include "transfer/conflict_dialog.h"

namespace windowtest {
namespace {

using toolkit::MsgAnswer;

class Batch : public ServerWindow {
 protected:
  testsupport::RemoteTree tree() const override {
    return {{"docs", "docs/old", "docs/empty", "incoming", "locked"},
            {{"docs/plan.txt", "plan"},
             {"docs/old/deep.bin", randomBytes(300000, 1)},
             {"top.txt", "top\r\n"},
             {"second.txt", "second"}}};
  }
  testsupport::ServerOptions options() const override { return withLockedFolder(); }
  WindowHarness& h() { return *harness_; }

  // A click on a node's row, with the keys held; the row is scrolled into view first.
  void clickNode(const QString& key, Qt::KeyboardModifiers keys = {}) {
    toolkit::TreeView* tree = h()->TreeView1;
    tree->node(key).ensureVisible();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, keys,
                      treeprobe::rectOf(*tree, key).center());
  }
  // Re-reading the list keeps one selected file only: it is re-read only for a file it lacks.
  void clickFile(const QString& name, Qt::KeyboardModifiers keys = {}) {
    if (h()->File1->findItems(name, Qt::MatchExactly).isEmpty()) h()->File1->refresh();
    const auto found = h()->File1->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    QTest::mouseClick(h()->File1->viewport(), Qt::LeftButton, keys,
                      h()->File1->visualItemRect(found.front()).center());
  }
  // The menu a right-click on `point` of `list`'s viewport opened; null when none did.
  static QMenu* menuAt(QAbstractItemView* list, QPoint point) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(list->viewport(), &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  // Chooses the menu's item `text` and lets its work run.
  static void choose(QMenu* menu, const QString& text) {
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    QSet<QChar> mnemonics;
    for (QAction* action : menu->actions()) {
      texts << action->text();
      const qsizetype amp = action->text().indexOf('&');
      ASSERT_GE(amp, 0) << action->text().toStdString();
      EXPECT_FALSE(mnemonics.contains(action->text()[amp + 1].toLower()))
          << "mnemonic twice: " << texts.join('|').toStdString();
      mnemonics.insert(action->text()[amp + 1].toLower());
    }
    ASSERT_TRUE(texts.contains(text)) << texts.join('|').toStdString();
    for (QAction* action : menu->actions()) {
      if (action->text() == text) action->trigger();
    }
    menu->hide();
    QCoreApplication::processEvents();  // the chosen item's work follows the click
  }
  // Answers every conflict question of the batch by clicking `caption`, with the tick as given;
  // counts the questions.
  void answerConflicts(const QString& caption, bool tick) {
    h().batchDialogs = [this, caption, tick](QDialog& dialog) {
      if (!dynamic_cast<transfer::ConflictDialog*>(&dialog)) return;
      ++questions_;
      dialog.findChild<QCheckBox*>()->setChecked(tick);
      for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == caption) button->click();
      }
    };
  }
  fs::path local(const std::string& below) const { return localFolder() / below; }
  fs::path remote(const std::string& below) const { return serverFolder() / below; }
  void expectNoBoxes() {
    EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
  }

  int questions_ = 0;
};

TEST_P(Batch, SeveralFilesSelectedArePutIntoTheSelectedFolder) {
  connect();
  writeBytes(local("a.txt"), "alpha");
  writeBytes(local("b.bin"), randomBytes(200000, 5));
  writeBytes(local("c.txt"), "gamma");
  clickFile("a.txt");
  clickFile("b.bin", Qt::ControlModifier);
  clickFile("c.txt", Qt::ControlModifier);
  ASSERT_EQ(h()->File1->fileNames().size(), 3);
  select("incoming");
  h()->cmdPut_Click();
  for (const char* name : {"a.txt", "b.bin", "c.txt"})
    EXPECT_TRUE(readBytes(remote(std::string("incoming/") + name)) == readBytes(local(name)))
        << name;
  EXPECT_EQ(h()->TreeView1->node(node("incoming")).image(), "open");
  EXPECT_EQ(sorted(h().childrenOf(node("incoming"))),
            (QStringList{"a.txt:leaf", "b.bin:leaf", "c.txt:leaf"}));
  expectNoBoxes();
}

TEST_P(Batch, SeveralNodesSelectedAreGotFilesAsFilesAndFoldersWhole) {
  connect();
  clickNode(node("docs"));
  clickNode(node("top.txt"), Qt::ControlModifier);
  ASSERT_EQ(h()->TreeView1->selectedItems().size(), 2);
  h()->cmdGet_Click();
  EXPECT_EQ(readBytes(local("top.txt")), "top\r\n");
  EXPECT_EQ(readBytes(local("docs/plan.txt")), "plan");
  EXPECT_TRUE(readBytes(local("docs/old/deep.bin")) == readBytes(remote("docs/old/deep.bin")));
  EXPECT_TRUE(fs::is_directory(local("docs/empty"))) << "empty folders come too";
  EXPECT_EQ(h()->File1->findItems("top.txt", Qt::MatchExactly).size(), 1);
  EXPECT_EQ(h()->Dir1->findItems("docs", Qt::MatchExactly).size(), 1);
  expectNoBoxes();
}

TEST_P(Batch, TheMenusDownloadAndUpload) {
  connect();
  toolkit::TreeView* tree = h()->TreeView1;
  choose(menuAt(tree, treeprobe::rectOf(*tree, node("docs")).center()), "&Download");
  EXPECT_EQ(readBytes(local("docs/plan.txt")), "plan");
  EXPECT_TRUE(readBytes(local("docs/old/deep.bin")) == readBytes(remote("docs/old/deep.bin")));

  writeBytes(local("up.txt"), "up");
  select("incoming");
  clickFile("up.txt");
  toolkit::FileList* files = h()->File1;
  choose(menuAt(files,
                files->visualItemRect(files->findItems("up.txt", Qt::MatchExactly)[0]).center()),
         "&Upload");
  EXPECT_EQ(readBytes(remote("incoming/up.txt")), "up");

  toolkit::DirList* folders = h()->Dir1;
  folders->setPath(folders->path());  // shows the folder just downloaded
  const auto docs = folders->findItems("docs", Qt::MatchExactly);
  ASSERT_EQ(docs.size(), 1);
  select("incoming");
  choose(menuAt(folders, folders->visualItemRect(docs[0]).center()), "&Upload folder");
  EXPECT_EQ(readBytes(remote("incoming/docs/plan.txt")), "plan");
  EXPECT_TRUE(readBytes(remote("incoming/docs/old/deep.bin")) ==
              readBytes(remote("docs/old/deep.bin")));
  EXPECT_TRUE(fs::is_directory(remote("incoming/docs/empty")));
  expectNoBoxes();
}

TEST_P(Batch, DragAndDropBothWaysAndFromTheDesktop) {
  connect();
  toolkit::TreeView* tree = h()->TreeView1;
  const auto dropOnNode = [&](const QString& key, const QMimeData& data) {
    const bool taken =
        droptest::dropOn(tree->viewport(), treeprobe::rectOf(*tree, key).center(), data);
    QCoreApplication::processEvents();
    return taken;
  };
  // The window's own file list, dragged onto a folder node.
  writeBytes(local("one.txt"), "one");
  writeBytes(local("two.txt"), "two");
  clickFile("one.txt");
  clickFile("two.txt", Qt::ControlModifier);
  std::unique_ptr<QMimeData> files(
      h()->File1->model()->mimeData(h()->File1->selectionModel()->selectedIndexes()));
  EXPECT_TRUE(dropOnNode(node("incoming"), *files));
  EXPECT_EQ(readBytes(remote("incoming/one.txt")), "one");
  EXPECT_EQ(readBytes(remote("incoming/two.txt")), "two");

  // The desktop's file manager: a folder, as a file:// URL.
  writeBytes(local("album/pic.bin"), "pixels");
  QMimeData desktop;
  droptest::setUriList(
      desktop, "file://" +
                   QUrl::toPercentEncoding(QString::fromStdString(local("album").string()), "/") +
                   "\r\n");
  EXPECT_TRUE(dropOnNode(node("docs"), desktop));
  EXPECT_EQ(readBytes(remote("docs/album/pic.bin")), "pixels");
  // Anything that is not a local file is refused whole.
  QMimeData web;
  droptest::setUriList(web, "https://example.org/page.html\r\n");
  EXPECT_FALSE(dropOnNode(node("docs"), web));

  // Remote nodes dragged onto the file list.
  clickNode(node("second.txt"));
  clickNode(node("top.txt"), Qt::ControlModifier);
  std::unique_ptr<QMimeData> nodes(
      tree->model()->mimeData(tree->selectionModel()->selectedIndexes()));
  EXPECT_TRUE(droptest::dropOn(h()->File1->viewport(), QPoint(5, 5), *nodes));
  QCoreApplication::processEvents();
  EXPECT_EQ(readBytes(local("second.txt")), "second");
  EXPECT_EQ(readBytes(local("top.txt")), "top\r\n");
  expectNoBoxes();
}

// Each choice, for a download whose local file exists; the tick answers the rest alike.
TEST_P(Batch, TheConflictChoices) {
  struct Row {
    const char* caption;
    bool tick;
    std::time_t localTime;  // of the local copies
    const char* a;          // what a.txt then holds
    const char* renamed;    // what "a (1).txt" holds; null: it does not exist
    int questions;
  };
  const std::time_t past = 631152000;     // 1990
  const std::time_t future = 3786912000;  // 2090
  const std::vector<Row> rows = {
      {"&Overwrite", false, past, "remote a", nullptr, 2},
      {"&Skip", true, past, "local a", nullptr, 1},
      {"&Rename", true, past, "local a", "remote a", 1},
      {"Overwrite if the source is &newer", true, past, "remote a", nullptr, 1},
      {"Overwrite if the source is &newer", true, future, "local a", nullptr, 1},
  };
  connect();
  writeBytes(remote("incoming/a.txt"), "remote a");
  writeBytes(remote("incoming/b.txt"), "remote b");
  h().doubleClickNode(node("incoming"));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.caption) + (row.tick ? " ticked" : ""));
    for (const char* name : {"a.txt", "b.txt", "a (1).txt", "b (1).txt"}) fs::remove(local(name));
    writeBytes(local("a.txt"), "local a");
    writeBytes(local("b.txt"), "local b");
    for (const char* name : {"a.txt", "b.txt"}) {
      const struct utimbuf times { row.localTime, row.localTime };
      ASSERT_EQ(::utime(local(name).c_str(), &times), 0);
    }
    questions_ = 0;
    answerConflicts(row.caption, row.tick);
    clickNode(node("incoming/a.txt"));
    clickNode(node("incoming/b.txt"), Qt::ControlModifier);
    h()->cmdGet_Click();
    EXPECT_EQ(questions_, row.questions);
    EXPECT_EQ(readBytes(local("a.txt")), row.a);
    EXPECT_EQ(fs::exists(local("a (1).txt")), row.renamed != nullptr);
    if (row.renamed) {
      EXPECT_EQ(readBytes(local("a (1).txt")), row.renamed);
    }
    expectNoBoxes();
  }
}

// The first question of a batch, both ways, shows on top of the batch's progress dialog, as its
// child, with the focus, and names the file in quotes.
TEST_P(Batch, TheConflictQuestionShowsOnTopWithTheFocus) {
  connect();
  for (const char* name : {"a.txt", "b.txt"}) {
    writeBytes(remote(std::string("incoming/") + name), "remote");
    writeBytes(local(name), "local");
  }
  h().doubleClickNode(node("incoming"));
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"download",
       [&] {
         clickNode(node("incoming/a.txt"));
         clickNode(node("incoming/b.txt"), Qt::ControlModifier);
         h()->cmdGet_Click();
       }},
      {"upload",
       [&] {
         clickFile("a.txt");
         clickFile("b.txt", Qt::ControlModifier);
         select("incoming");
         h()->cmdPut_Click();
       }},
  };
  for (const auto& [way, run] : ways) {
    SCOPED_TRACE(way);
    int asked = 0;
    h().batchDialogs = [&asked](QDialog& dialog) {
      auto* question = dynamic_cast<transfer::ConflictDialog*>(&dialog);
      if (!question) return;
      ++asked;
      QWidget* parent = question->parentWidget();
      EXPECT_NE(dynamic_cast<transfer::BatchProgressDialog*>(parent), nullptr);
      EXPECT_TRUE(parent != nullptr && parent->isVisible());
      EXPECT_TRUE(question->isVisible());
      EXPECT_TRUE(QTest::qWaitForWindowActive(question));
      const QRegularExpression quoted(R"(^"[ab]\.txt" already exists)");
      EXPECT_TRUE(quoted.match(question->text()).hasMatch()) << question->text().toStdString();
      // The progress dialog, shown after the question, would cover it.
      QTest::qWait(limits::kProgressShowAfterMs + 2 * limits::kProgressRefreshMs);
      EXPECT_TRUE(question->isActiveWindow());
      question->findChild<QCheckBox*>()->setChecked(true);
      question->reject();  // both left as they are
    };
    run();
    EXPECT_EQ(asked, 1);
  }
  for (const char* name : {"a.txt", "b.txt"}) {
    EXPECT_EQ(readBytes(local(name)), "local") << name;
    EXPECT_EQ(readBytes(remote(std::string("incoming/") + name)), "remote") << name;
  }
  expectNoBoxes();
}

// Resume takes a shorter target for the file's start, both ways; a longer one is left alone
// and named in the summary, and one as long as the source is done already.
TEST_P(Batch, ResumeGoesOnFromAShorterTarget) {
  const std::string a = randomBytes(300000, 31);
  const std::string c = randomBytes(250000, 32);
  connect();
  writeBytes(remote("incoming/a.bin"), a);
  writeBytes(remote("incoming/b.bin"), "short");
  writeBytes(remote("incoming/same.bin"), "same");
  writeBytes(local("a.bin"), a.substr(0, 100000));
  writeBytes(local("b.bin"), "longer than the source");
  writeBytes(local("same.bin"), "SAME");
  h().doubleClickNode(node("incoming"));
  answerConflicts("Res&ume", true);
  clickNode(node("incoming/a.bin"));
  clickNode(node("incoming/b.bin"), Qt::ControlModifier);
  clickNode(node("incoming/same.bin"), Qt::ControlModifier);
  h()->cmdGet_Click();
  EXPECT_EQ(questions_, 1) << "the tick answers the rest";
  EXPECT_TRUE(readBytes(local("a.bin")) == a);
  EXPECT_EQ(readBytes(local("b.bin")), "longer than the source");
  EXPECT_EQ(readBytes(local("same.bin")), "SAME");
  const QString summary = h().boxes.texts().join('|');
  EXPECT_TRUE(summary.contains("b.bin: The target is longer than the source"))
      << summary.toStdString();
  EXPECT_FALSE(summary.contains("same.bin")) << summary.toStdString();
  for (const auto& entry : fs::directory_iterator(localFolder()))
    EXPECT_EQ(entry.path().filename().string().find("partial"), std::string::npos)
        << entry.path() << " is left behind";

  h().boxes.clear();
  writeBytes(remote("incoming/c.bin"), c.substr(0, 120000));
  // Written here as the test's user: the server's own must be able to append to it.
  fs::permissions(remote("incoming/c.bin"), fs::perms::others_write, fs::perm_options::add);
  writeBytes(local("c.bin"), c);
  writeBytes(local("d.bin"), "new");
  questions_ = 0;
  clickFile("c.bin");
  clickFile("d.bin", Qt::ControlModifier);
  select("incoming");
  h()->cmdPut_Click();
  EXPECT_EQ(questions_, 1);
  EXPECT_TRUE(readBytes(remote("incoming/c.bin")) == c);
  EXPECT_EQ(readBytes(remote("incoming/d.bin")), "new");
  expectNoBoxes();
}

// Set from the tree's menu, kept in Connections.dat, and shown again the next time.
TEST_P(Batch, TheNumberOfConnectionsIsChosenFromTheMenuAndKept) {
  connect();
  std::vector<int> shown;
  const auto answer = [&](int value, bool ok) {
    h().batchDialogs = [&shown, value, ok](QDialog& dialog) {
      auto* number = dialog.findChild<QSpinBox*>();
      ASSERT_NE(number, nullptr);
      shown.push_back(number->value());
      EXPECT_EQ(number->maximum(), 10);
      number->setValue(value);
      ok ? dialog.accept() : dialog.reject();
    };
  };
  toolkit::TreeView* tree = h()->TreeView1;
  answer(2, true);
  choose(menuAt(tree, treeprobe::rectOf(*tree, server()).center()), "Parallel &transfers...");
  EXPECT_EQ(readBytes(fs::path(h().workDir.path().toStdString()) / "Connections.dat"), "2\r\n");
  answer(7, false);
  choose(menuAt(tree, treeprobe::rectOf(*tree, node("top.txt")).center()),
         "Parallel &transfers...");
  EXPECT_EQ(readBytes(fs::path(h().workDir.path().toStdString()) / "Connections.dat"), "2\r\n")
      << "Cancel keeps it";
  EXPECT_EQ(shown, (std::vector<int>{4, 2}));
  // A batch runs on them.
  h().batchDialogs = nullptr;
  clickNode(node("docs"));
  clickNode(node("top.txt"), Qt::ControlModifier);
  h()->cmdGet_Click();
  EXPECT_EQ(readBytes(local("docs/plan.txt")), "plan");
  expectNoBoxes();
}

// Slow enough that a batch of a few files is still running when its dialog shows.
class SlowBatch : public Batch {
 protected:
  static constexpr int kFiles = 6;
  void prepare(const fs::path& root) override {
    for (int i = 0; i < kFiles; ++i)
      writeBytes(root / "incoming" / name(i), randomBytes(8 << 20, 20 + i));
  }
  testsupport::ServerOptions options() const override {
    testsupport::ServerOptions slow = withLockedFolder();
    slow.bytesPerSecond = kSlowBytesPerSecond / 4;
    return slow;
  }
  static std::string name(int i) { return "big" + std::to_string(i) + ".bin"; }
};

// A cancel ends the batch without a box: files done stay done, nothing half-made is left.
TEST_P(SlowBatch, CancelMidBatchClosesQuietly) {
  connect();
  h().doubleClickNode(node("incoming"));
  int progressDialogs = 0;
  h().batchDialogs = [&](QDialog& dialog) {
    auto* progress = dynamic_cast<transfer::BatchProgressDialog*>(&dialog);
    if (!progress) return;
    ++progressDialogs;
    progress->findChild<QPushButton*>()->click();
  };
  for (int i = 0; i < kFiles; ++i)
    clickNode(node("incoming/" + QString::fromStdString(name(i))),
              i ? Qt::ControlModifier : Qt::NoModifier);
  ASSERT_EQ(h()->TreeView1->selectedItems().size(), kFiles);
  h()->cmdGet_Click();
  EXPECT_EQ(progressDialogs, 1);
  expectNoBoxes();
  int whole = 0;
  for (const auto& entry : fs::directory_iterator(localFolder())) {
    const std::string found = entry.path().filename();
    if (found == "data") continue;
    ASSERT_EQ(found.rfind("big", 0), 0u) << found << " is left behind";
    EXPECT_TRUE(readBytes(entry.path()) == readBytes(remote("incoming/" + found))) << found;
    ++whole;
  }
  EXPECT_LT(whole, kFiles) << "the batch ended before the cancel";
}

INSTANTIATE_FOR_LOCAL_SERVERS(SlowBatch);

// A file that fails does not end the batch: the rest arrive, and one summary names it, with
// the offer to try again.
TEST_P(Batch, TheSummaryNamesWhatFailedAndOffersToTryAgain) {
  connect();
  h()->TreeView1->add(node(""), toolkit::Relationship::Child, node("missing.txt"),
                      node("missing.txt"), toolkit::NodeKind::File);
  clickNode(node("top.txt"));
  clickNode(node("missing.txt"), Qt::ControlModifier);
  clickNode(node("second.txt"), Qt::ControlModifier);
  h().boxes.answer({MsgAnswer::Yes, MsgAnswer::No});  // tries once more, then no more
  h()->cmdGet_Click();
  EXPECT_EQ(readBytes(local("top.txt")), "top\r\n");
  EXPECT_EQ(readBytes(local("second.txt")), "second");
  EXPECT_FALSE(fs::exists(local("missing.txt")));
  const QStringList texts = h().boxes.texts();
  ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
  for (const QString& text : texts) {
    EXPECT_TRUE(text.startsWith("1 item could not be transferred:\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("missing.txt: ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("Try those that failed again?")) << text.toStdString();
  }
}

INSTANTIATE_FOR_LOCAL_SERVERS(Batch);

}  // namespace
}  // namespace windowtest
