// Delete and New folder in the real window against real servers: the questions, the served
// folder's disk afterwards, and the tree changed in place.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <functional>

#include "integration/window_fixture.h"
#include "platform/toolkit/in_place_editor.h"

namespace windowtest {
namespace {

using toolkit::MsgAnswer;

class Manage : public ServerWindow {
 protected:
  testsupport::RemoteTree tree() const override {
    return {{"docs", "docs/sub", "keep", "locked"},
            {{"docs/plan.txt", "plan"},
             {"docs/notes.txt", "notes!"},
             {"docs/sub/deep.txt", "deep"},
             {"top.txt", "top"},
             {"keep/kept.txt", "kept"},
             {"locked/inside.txt", "inside"}}};
  }
  void prepare(const fs::path& root) override {
    fs::create_directory_symlink("keep", root / "link-to-keep");
  }
  testsupport::ServerOptions options() const override { return withLockedFolder(); }
  WindowHarness& h() { return *harness_; }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(h()->TreeView1, key, modifiers);
  }
  bool hasNode(const QString& below) {
    return static_cast<bool>(h()->TreeView1->node(node(below)));
  }
  QMenu* contextMenuOn(const QString& key) {
    return treeprobe::contextMenuOn(*h()->TreeView1, key);
  }
  // The nodes of `belows` selected together, as ctrl-clicks select them.
  void selectAll(const QStringList& belows) {
    select(belows.front());
    for (const QString& below : belows.mid(1)) {
      h()->TreeView1->node(node(below)).ensureVisible();
      QTest::mouseClick(h()->TreeView1->viewport(), Qt::LeftButton, Qt::ControlModifier,
                        treeprobe::rectOf(*h()->TreeView1, node(below)).center());
    }
    ASSERT_EQ(h()->TreeView1->selectedItems().size(), belows.size());
  }
  // The names quoted, in the tree's order (the server's), as a question lists its items.
  QStringList quotedInTreeOrder(QStringList belows) {
    const auto top = [this](const QString& below) {
      return treeprobe::rectOf(*h()->TreeView1, node(below)).top();
    };
    std::sort(belows.begin(), belows.end(),
              [&](const QString& a, const QString& b) { return top(a) < top(b); });
    QStringList quoted;
    for (const QString& below : belows) quoted << "\"" + below.section('/', -1) + "\"";
    return quoted;
  }
  QString inTreeOrder(const QStringList& belows) { return quotedInTreeOrder(belows).join(" and "); }
  QStringList itemsOf(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    menu->close();
    return texts;
  }
};

TEST_P(Manage, DeleteAsksOnceNamingAFileThenRemovesItAndItsNode) {
  connect();
  select("top.txt");
  h().boxes.answer({MsgAnswer::No});
  press(Qt::Key_Delete);
  EXPECT_EQ(h().boxes.texts(), QStringList{"Delete \"top.txt\" from the server?"});
  EXPECT_TRUE(fs::exists(serverFolder() / "top.txt")) << "No keeps it";
  EXPECT_TRUE(hasNode("top.txt"));
  h().boxes.clear();
  h().boxes.answer({MsgAnswer::Yes});
  press(Qt::Key_Delete);
  EXPECT_EQ(h().boxes.texts().size(), 1);
  EXPECT_FALSE(fs::exists(serverFolder() / "top.txt"));
  EXPECT_FALSE(hasNode("top.txt"));
  EXPECT_EQ(h()->TreeView1->selectedItem().text(), server()) << "the parent is selected";
}

TEST_P(Manage, AFolderGoesWholeAfterAQuestionWithItsCountsAndSize) {
  connect();
  h().doubleClickNode(node("docs"));
  h().doubleClickNode(node("docs/sub"));
  select("docs");
  h().boxes.answer({MsgAnswer::Yes});
  press(Qt::Key_Delete);
  EXPECT_EQ(h().boxes.texts(),
            QStringList{"Delete the folder \"docs\" from the server, with everything in it: "
                        "3 files and 1 folder, 14 bytes in all?"});
  EXPECT_FALSE(fs::exists(serverFolder() / "docs"));
  EXPECT_FALSE(hasNode("docs"));
  EXPECT_FALSE(hasNode("docs/sub/deep.txt"));
  EXPECT_EQ(readBytes(serverFolder() / "keep" / "kept.txt"), "kept");
  EXPECT_TRUE(hasNode("keep"));
}

// pyftpdlib lists the link as a folder; it goes as a link all the same, and where it led stays.
TEST_P(Manage, ALinkToAFolderGoesAsALink) {
  connect();
  select("link-to-keep");
  h().boxes.answer({MsgAnswer::Yes});
  press(Qt::Key_Delete);
  EXPECT_EQ(h().boxes.texts(), QStringList{"Delete \"link-to-keep\" from the server?"});
  EXPECT_FALSE(fs::is_symlink(serverFolder() / "link-to-keep"));
  EXPECT_EQ(readBytes(serverFolder() / "keep" / "kept.txt"), "kept");
  EXPECT_FALSE(hasNode("link-to-keep"));
}

TEST_P(Manage, WhatTheServerRefusesStaysListedWithItsReply) {
  connect();
  h().doubleClickNode(node("locked"));
  select("locked");
  h().boxes.answer({MsgAnswer::Yes});
  press(Qt::Key_Delete);
  ASSERT_EQ(h().boxes.texts().size(), 2);
  const QString report = h().boxes.texts()[1];
  EXPECT_TRUE(
      report.startsWith("Not everything of \"locked\" could be deleted; this stays on the "
                        "server:\nlocked/inside.txt: 550 "))
      << report.toStdString();
  EXPECT_EQ(readBytes(serverFolder() / "locked" / "inside.txt"), "inside");
  EXPECT_TRUE(hasNode("locked/inside.txt"));
  EXPECT_EQ(h()->TreeView1->node(node("locked")).image(), "open");
}

// One question for all, one progress, and the nodes below a selected folder go with it.
TEST_P(Manage, SeveralSelectedItemsGoAfterOneQuestion) {
  connect();
  h().doubleClickNode(node("docs"));
  select("top.txt");
  for (const char* below : {"docs", "docs/plan.txt"}) {
    QTest::mouseClick(h()->TreeView1->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      treeprobe::rectOf(*h()->TreeView1, node(below)).center());
  }
  ASSERT_EQ(h()->TreeView1->selectedItems().size(), 3);
  h().boxes.answer({MsgAnswer::No});
  press(Qt::Key_Delete);
  EXPECT_EQ(h().boxes.texts(),
            QStringList{"Delete " + inTreeOrder({"top.txt", "docs"}) +
                        " from the server, with everything in them: 4 files and 2 folders, 17 "
                        "bytes in all?"})
      << h().boxes.texts().join('|').toStdString();
  EXPECT_TRUE(fs::exists(serverFolder() / "top.txt")) << "No keeps them";
  h().boxes.clear();
  h().boxes.answer({MsgAnswer::Yes});
  press(Qt::Key_Delete);
  EXPECT_EQ(h().boxes.texts().size(), 1);
  EXPECT_FALSE(fs::exists(serverFolder() / "top.txt"));
  EXPECT_FALSE(fs::exists(serverFolder() / "docs"));
  EXPECT_EQ(readBytes(serverFolder() / "keep" / "kept.txt"), "kept");
  for (const char* below : {"top.txt", "docs"}) EXPECT_FALSE(hasNode(below));
  EXPECT_TRUE(hasNode("keep"));
}

// A refusal in one item leaves the others done, and one report lists what stays.
// Every question whose Yes deletes or replaces something on the server has No as its default,
// and names its items in quotes; several items are named, the first few of them, and only
// folders among them bring "with everything in them".
TEST_P(Manage, QuestionsThatDestroyDefaultToNoAndQuoteTheirNames) {
  connect();
  h().doubleClickNode(node("docs"));
  writeBytes(localFolder() / "top.txt", "local");
  const auto deleting = [this](const QStringList& belows) {
    return [this, belows] {
      selectAll(belows);
      press(Qt::Key_Delete);
    };
  };
  const auto renamingTopTo = [this](const QString& newName) {
    return [this, newName] {
      select("top.txt");
      press(Qt::Key_F2);
      toolkit::InPlaceEditor* editor = toolkit::InPlaceEditor::openOver(h()->TreeView1);
      ASSERT_NE(editor, nullptr);
      editor->setText(newName);
      QTest::keyClick(editor, Qt::Key_Return);
      QTest::qWait(0);  // the rename follows the key
    };
  };
  const QStringList four = quotedInTreeOrder({"top.txt", "keep", "locked", "link-to-keep"});
  const struct {
    const char* what;
    std::function<void()> act;
    QString question;  // the whole question, or its start where it ends with "..."
  } rows[] = {
      {"a file", deleting({"top.txt"}), "Delete \"top.txt\" from the server?"},
      {"a folder", deleting({"docs"}),
       "Delete the folder \"docs\" from the server, with everything in it: 3 files and 1 "
       "folder, 14 bytes in all?"},
      {"two files", deleting({"docs/plan.txt", "docs/notes.txt"}),
       "Delete " + inTreeOrder({"docs/plan.txt", "docs/notes.txt"}) +
           " from the server: 2 files, 10 bytes in all?"},
      {"a file and a folder", deleting({"top.txt", "keep"}),
       "Delete " + inTreeOrder({"top.txt", "keep"}) +
           " from the server, with everything in them: 2 files and 1 folder, 7 bytes in all?"},
      {"four items", deleting({"top.txt", "keep", "locked", "link-to-keep"}),
       "Delete " + four.mid(0, 3).join(", ") +
           " and 1 more from the server, with everything in them: ..."},
      {"a rename onto a sibling", renamingTopTo("keep"),
       "\"keep\" already exists. Rename \"top.txt\" to it anyway? The server may replace it."},
      {"a Put over a file",
       [this] {
         selectLocalFile("top.txt");
         select("");
         h()->cmdPut_Click();
       },
       "Replace \"top.txt\" on the server (3 bytes, ..."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    h().boxes.clear();
    row.act();
    ASSERT_EQ(h().boxes.shown.size(), 1u) << h().boxes.texts().join('|').toStdString();
    const QString text = h().boxes.shown[0].text;
    if (row.question.endsWith("...")) {
      EXPECT_TRUE(text.startsWith(row.question.chopped(3))) << text.toStdString();
    } else {
      EXPECT_EQ(text, row.question);
    }
    EXPECT_EQ(h().boxes.shown[0].buttons, toolkit::MsgButtons::YesNoDefaultNo);
  }
  EXPECT_EQ(readBytes(serverFolder() / "top.txt"), "top") << "No keeps everything";
  EXPECT_EQ(readBytes(serverFolder() / "docs" / "plan.txt"), "plan");
  EXPECT_EQ(readBytes(serverFolder() / "keep" / "kept.txt"), "kept");
}

TEST_P(Manage, WhatOneOfSeveralItemsKeepsIsReportedOnce) {
  connect();
  h().doubleClickNode(node("locked"));
  select("locked");
  QTest::mouseClick(h()->TreeView1->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    treeprobe::rectOf(*h()->TreeView1, node("top.txt")).center());
  h().boxes.answer({MsgAnswer::Yes});
  press(Qt::Key_Delete);
  ASSERT_EQ(h().boxes.texts().size(), 2);
  EXPECT_TRUE(h().boxes.texts()[1].startsWith(
      "Not everything could be deleted; this stays on the server:\nlocked/inside.txt: 550 "))
      << h().boxes.texts()[1].toStdString();
  EXPECT_FALSE(fs::exists(serverFolder() / "top.txt"));
  EXPECT_EQ(readBytes(serverFolder() / "locked" / "inside.txt"), "inside");
  EXPECT_TRUE(hasNode("locked/inside.txt"));
}

TEST_P(Manage, TheLoginFolderIsNeverDeleted) {
  connect();
  select("");
  press(Qt::Key_Delete);
  EXPECT_EQ(h().boxes.texts(), QStringList{"The login folder can't be deleted."});
  EXPECT_EQ(itemsOf(contextMenuOn(server())),
            (QStringList{"&New folder", "Re&fresh", "Copy &address", "Parallel &transfers...",
                         "Dis&connect"}));
  EXPECT_TRUE(fs::exists(serverFolder() / "top.txt"));
}

// Every node but the root offers Delete; each item's letter is its own.
TEST_P(Manage, TheMenuOffersDeleteAndNewFolder) {
  connect();
  const QStringList fileItems{
      "&Download",     "&New folder",           "&Rename", "De&lete", "&Properties",
      "Copy &address", "Parallel &transfers..."};
  const QStringList folderItems{
      "&Download", "&New folder", "Re&fresh",      "&Rename",
      "De&lete",   "&Properties", "Copy &address", "Parallel &transfers..."};
  for (const char* below : {"top.txt", "docs"}) {
    QMenu* menu = contextMenuOn(node(below));
    ASSERT_NE(menu, nullptr) << below;
    EXPECT_EQ(h()->TreeView1->selectedItem().text(), node(below));
    EXPECT_EQ(itemsOf(menu), QString(below) == "docs" ? folderItems : fileItems);
  }
  QMenu* menu = contextMenuOn(node("top.txt"));
  ASSERT_NE(menu, nullptr);
  h().boxes.answer({MsgAnswer::Yes});
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[3]).center());
  QTest::qWait(0);  // the chosen item's work follows the click
  EXPECT_EQ(h().boxes.texts(), QStringList{"Delete \"top.txt\" from the server?"});
  EXPECT_FALSE(fs::exists(serverFolder() / "top.txt"));
}

// The new node joins its open folder without a new listing: a file put there behind the
// window's back does not show.
TEST_P(Manage, NewFolderJoinsItsFolderInPlace) {
  connect();
  h().doubleClickNode(node("docs"));
  writeBytes(serverFolder() / "docs" / "unseen.txt", "behind the window");
  select("docs/plan.txt");  // a file: the folder goes beside it
  h().boxes.type({"fresh"});
  press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(h().boxes.prompts, QStringList{"Name of the new folder in \"docs\":"});
  EXPECT_TRUE(fs::is_directory(serverFolder() / "docs" / "fresh"));
  EXPECT_EQ(h()->TreeView1->node(node("docs/fresh")).image(), "closed");
  EXPECT_EQ(h()->TreeView1->selectedItem().text(), node("docs/fresh"));
  EXPECT_FALSE(hasNode("docs/unseen.txt"));
  EXPECT_TRUE(h().boxes.shown.empty());
}

TEST_P(Manage, NewFolderRefusesNamesNoFolderCanHave) {
  connect();
  select("");
  h().boxes.type({"a/b", "..", "", "x\ny"});  // then Cancel
  press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(h().boxes.prompts.size(), 5);
  EXPECT_EQ(h().boxes.texts().size(), 4);
  EXPECT_EQ(h().childrenOf(server()).size(), 5);
  EXPECT_EQ(namesIn(serverFolder()),
            (std::set<std::string>{"docs", "keep", "link-to-keep", "locked", "top.txt"}));
  h().boxes.type({"made here"});
  press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(fs::is_directory(serverFolder() / "made here"));
  EXPECT_TRUE(hasNode("made here"));
}

TEST_P(Manage, NewFolderRefusedByTheServerIsReported) {
  connect();
  select("locked");  // not opened: the tree has nothing to show until it is
  h().boxes.type({"inner"});
  press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(h().boxes.texts().size(), 2);  // the reply, then whether to start over
  EXPECT_TRUE(h().boxes.texts()[0].startsWith("FtpCreateDirectory Extd Err: 550 "))
      << h().boxes.texts()[0].toStdString();
  EXPECT_TRUE(h()->bConnected);
  EXPECT_FALSE(fs::exists(serverFolder() / "locked" / "inner"));
  EXPECT_FALSE(hasNode("locked/inner"));
}

INSTANTIATE_FOR_LOCAL_SERVERS(Manage);

}  // namespace
}  // namespace windowtest
