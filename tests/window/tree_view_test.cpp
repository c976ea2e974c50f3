// The tree view and image list controls on real Qt widgets, offscreen.
#include "platform/toolkit/tree_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <thread>

#include "platform/toolkit/image_list.h"
#include "window/tree_fixture.h"

namespace {

using namespace treetest;
using toolkit::ImageList;
using toolkit::TreeStyle;
using toolkit::TreeStyles;

// Drives a tree control through its calls and through simulated mouse and key events, then
// compares its nodes, its model's data and its painted viewport with what was asked. A case
// usually fills the fixture's view with nodes keyed by slash-separated paths, acts on it, and
// reads back child order, node count or a dump taken before the action. Table-driven suites pass
// one row at a time to a shared body, so a new case needs only a new row. Pictures come from an
// image list looked up by the key that a node's kind gives. The last test exercises that list
// alone, without a view.
QPixmap solid(QColor colour, int size = 12) {
  QPixmap picture(size, size);
  picture.fill(colour);
  return picture;
}

// The colour in the middle of the picture the row showing `text` has, or an invalid colour when
// it shows none.
QColor shownColour(const TreeView& view, const QString& text) {
  // The decoration is read through the model, so this sees what the view would draw and not what
  // the node handle claims. The centre pixel is enough because the test pictures are one solid
  // colour.
  const QVariant decoration = treeprobe::shown(view, text).data(Qt::DecorationRole);
  if (!decoration.isValid()) return {};
  const QImage image = decoration.value<QIcon>().pixmap(12, 12).toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST_F(TreeViewTest, AddsNodesAtEveryLevel) {
  addPaths(kSample);
  // Key and text differ here on purpose. Where they are equal, a mix-up between the two would go
  // unnoticed.
  const TreeNode leaf = view.add("S/b", Relationship::Child, "key", "text", NodeKind::File);
  EXPECT_EQ(leaf.text(), "text");
  EXPECT_EQ(leaf.image(), "leaf");
  // What the view draws and searches: its model's text, not the key.
  const auto search = [this](const QString& text) {
    // A recursive match covers the start row, the rows after it and their descendants, so starting
    // at the first top-level row searches the whole tree. The -1 asks for all hits, which lets the
    // size check below catch a node shown twice.
    const QModelIndex top = view.model()->index(0, 0);
    return view.model()->match(top, Qt::DisplayRole, text, -1,
                               Qt::MatchExactly | Qt::MatchRecursive);
  };
  ASSERT_EQ(search("text").size(), 1);
  EXPECT_EQ(search("text").first().parent().data(), "S/b");
  EXPECT_TRUE(search("key").isEmpty());
  EXPECT_EQ(view.node("key"), leaf);
  EXPECT_EQ(view.node("key").parent(), view.node("S/b"));
  // The sample holds seven nodes: S, its children a, b and c, x and y under S/a, and deep under
  // S/a/x. The node added above makes eight.
  EXPECT_EQ(nodeCount(), 8);
  EXPECT_EQ(childTexts("S"), (QStringList{"S/a", "S/b", "S/c"}));
  EXPECT_EQ(childTexts("S/a"), (QStringList{"S/a/x", "S/a/y"}));
  EXPECT_EQ(view.node("S/a/x/deep").parent().parent(), view.node("S/a"));
  EXPECT_EQ(treeprobe::shown(view, "S/a/x").parent(), treeprobe::shown(view, "S/a"));
  EXPECT_FALSE(view.node("S/c").child());
  EXPECT_FALSE(view.node("S/c").next());
  EXPECT_FALSE(view.node("S").parent());
  EXPECT_FALSE(view.node("missing"));
}

// One call to add that must be refused. `relative` is the key of the node that `relationship`
// refers to, and an empty one stands for the top level.
struct RejectedAdd {
  const char* name;
  QString relative;
  Relationship relationship;
  QString key;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages, where it would otherwise dump the raw bytes of the struct.
void PrintTo(const RejectedAdd& row, std::ostream* out) {
  *out << row.name;
}

class TreeViewRejectedAdd : public TreeViewTest, public testing::WithParamInterface<RejectedAdd> {};

TEST_P(TreeViewRejectedAdd, AddsNothing) {
  addPaths(kSample);
  // The dump is compared as well as the count, because a refused add could leave the number of
  // nodes right and still have changed the text or picture of the node that already holds the key.
  const QStringList before = dump();
  const RejectedAdd& row = GetParam();
  EXPECT_FALSE(view.add(row.relative, row.relationship, row.key, "other text", NodeKind::File));
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(nodeCount(), kSample.size());
}

// Two rows reuse a key and two name a missing relative. Keys are unique across the whole tree, not
// per parent: S/a/x is refused under S/b although S/b has no such child.
INSTANTIATE_TEST_SUITE_P(
    TreeView, TreeViewRejectedAdd,
    testing::Values(RejectedAdd{"DuplicateTopLevelKey", "", Relationship::First, "S"},
                    RejectedAdd{"DuplicateKeyUnderAnotherParent", "S/b", Relationship::Child,
                                "S/a/x"},
                    RejectedAdd{"ChildOfAMissingParent", "S/zz", Relationship::Child, "S/zz/n"},
                    RejectedAdd{"SiblingOfAMissingNode", "S/zz", Relationship::First, "n"}),
    [](const auto& info) { return std::string(info.param.name); });

// One position a new node N can be asked to take among A, B and the three children of A, with the
// order of siblings expected afterwards.
struct Placement {
  const char* name;
  QString relative;
  Relationship relationship;
  QString parent;  // whose children are checked; empty for the top level
  QStringList expected;
};

void PrintTo(const Placement& row, std::ostream* out) {
  *out << row.name;
}

class TreeViewPlacement : public TreeViewTest, public testing::WithParamInterface<Placement> {};

TEST_P(TreeViewPlacement, PutsTheNodeWhereAsked) {
  addPaths({"A", "B", "A/1", "A/2", "A/3"});
  const Placement& row = GetParam();
  ASSERT_TRUE(view.add(row.relative, row.relationship, "N", "N", NodeKind::File));
  EXPECT_EQ(childTexts(row.parent), row.expected);
}

// First means first among the siblings of the relative, not its first child: relative A/2 gives N,
// A/1, A/2, A/3. Child appends under the relative. With an empty relative both act on the top
// level, one at the front and the other at the end.
INSTANTIATE_TEST_SUITE_P(
    TreeView, TreeViewPlacement,
    testing::Values(
        Placement{"FirstAtTheTop", "", Relationship::First, "", {"N", "A", "B"}},
        Placement{"OtherwiseLastAtTheTop", "", Relationship::Child, "", {"A", "B", "N"}},
        Placement{"LastChild", "A", Relationship::Child, "A", {"A/1", "A/2", "A/3", "N"}},
        Placement{"FirstSibling", "A/2", Relationship::First, "A", {"N", "A/1", "A/2", "A/3"}},
        Placement{"FirstSiblingAtTheTop", "B", Relationship::First, "", {"N", "A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeViewTest, RemovingANodeTakesItsSubtreeAndForgetsTheirKeys) {
  addPaths(kSample);
  const TreeNode deep = view.node("S/a/x/deep");
  // The index has to be read before the removal, since the handle gives 0 once its node is gone.
  const int deepIndex = deep.index();
  view.remove("S/a");
  EXPECT_EQ(childTexts("S"), (QStringList{"S/b", "S/c"}));
  EXPECT_EQ(nodeCount(), 3);
  for (const char* key : {"S/a", "S/a/x", "S/a/y", "S/a/x/deep"}) EXPECT_FALSE(view.node(key));
  EXPECT_FALSE(deep) << "a handle kept across the removal turns null";
  EXPECT_EQ(deep.index(), 0);
  // The same keys are added again, so the checks below can tell a key, which may come back, from
  // an index, which may not. The stale index must not hit the new S/a/x/deep, and the count is the
  // three survivors plus these three.
  addPaths({"S/a", "S/a/x", "S/a/x/deep"});
  EXPECT_NE(view.node("S/a/x/deep").index(), deepIndex) << "indexes are never reused";
  view.removeAt(deepIndex);
  EXPECT_TRUE(view.node("S/a/x/deep")) << "the index of a node gone names nothing";
  EXPECT_EQ(nodeCount(), 6);
}

// A removal that must leave the tree alone. Each callable receives the index of a node that was
// already removed, and the rows that don't need it ignore it.
struct NoOpRemoval {
  const char* name;
  std::function<void(TreeView&, int goneIndex)> remove;
};

void PrintTo(const NoOpRemoval& row, std::ostream* out) {
  *out << row.name;
}

class TreeViewNoOpRemoval : public TreeViewTest, public testing::WithParamInterface<NoOpRemoval> {};

TEST_P(TreeViewNoOpRemoval, ChangesNothing) {
  addPaths(kSample);
  // Adds and removes a node first, so that a key and an index exist that were once valid. The dump
  // is taken only after that, which makes it the state each removal must preserve.
  const int goneIndex = view.add("S", Relationship::Child, "gone", "gone", NodeKind::File).index();
  view.remove("gone");
  const QStringList before = dump();
  GetParam().remove(view, goneIndex);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(nodeCount(), kSample.size());
}

// The index rows cover 0, which is what a null handle reports, a negative number, a number beyond
// those handed out, and one whose node has gone.
INSTANTIATE_TEST_SUITE_P(
    TreeView, TreeViewNoOpRemoval,
    testing::Values(NoOpRemoval{"MissingKey", [](TreeView& v, int) { v.remove("S/zz"); }},
                    NoOpRemoval{"EmptyKey", [](TreeView& v, int) { v.remove(""); }},
                    NoOpRemoval{"KeyRemovedBefore", [](TreeView& v, int) { v.remove("gone"); }},
                    NoOpRemoval{"IndexZero", [](TreeView& v, int) { v.removeAt(0); }},
                    NoOpRemoval{"NegativeIndex", [](TreeView& v, int) { v.removeAt(-1); }},
                    NoOpRemoval{"IndexNeverGiven", [](TreeView& v, int) { v.removeAt(99999); }},
                    NoOpRemoval{"IndexOfARemovedNode",
                                [](TreeView& v, int gone) { v.removeAt(gone); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeViewTest, AnIndexStillNamesItsNodeAfterSiblingsWereRemoved) {
  addPaths({"S", "S/1", "S/2", "S/3", "S/4", "S/5", "S/4/x"});
  // An index is an identity and not a position. After S/1 and S/2 go, S/4 stands second among its
  // siblings, so code that treated the index as a row would remove the wrong node or none.
  const int fourth = view.node("S/4").index();
  view.remove("S/1");
  view.remove("S/2");
  view.removeAt(fourth);
  EXPECT_EQ(childTexts("S"), (QStringList{"S/3", "S/5"}));
  EXPECT_FALSE(view.node("S/4/x"));
  EXPECT_EQ(nodeCount(), 3);
}

TEST_F(TreeViewTest, EmptyingAFolderChildByChildTakesEverySubtree) {
  addPaths({"S", "S/1", "S/2", "S/3", "S/1/x", "S/3/y", "S/3/y/z", "T"});
  // Take the next sibling, then remove the current child by its index.
  for (TreeNode child = view.node("S").child(); child;) {
    // The sibling must be fetched before the removal. Afterwards `child` is null and can no longer
    // lead to the next node, and the loop would end with children left.
    const TreeNode next = child.next();
    view.removeAt(child.index());
    child = next;
  }
  EXPECT_FALSE(view.node("S").child());
  EXPECT_EQ(nodeCount(), 2);
  for (const char* key : {"S/1", "S/1/x", "S/3/y/z"}) EXPECT_FALSE(view.node(key));
  addPaths({"S/3", "S/3/y"});  // the forgotten keys can be added again
}

TEST_F(TreeViewTest, RemovingTheSelectedNodeSelectsItsParent) {
  addPaths(kSample);
  // The selected node lies below the one removed, so the selection has to move to the parent of
  // the removed node, S, and not to the selected node's own parent S/a, which goes too. Removing S
  // then leaves no parent to select.
  view.select(view.node("S/a/x"));
  view.remove("S/a");
  EXPECT_EQ(view.selectedItem(), view.node("S"));
  view.remove("S");
  EXPECT_FALSE(view.selectedItem());
  EXPECT_EQ(nodeCount(), 0);
}

TEST_F(TreeViewTest, ANodeShowsThePictureOfItsKind) {
  ImageList images;
  images.add("closed", solid(Qt::red));
  images.add("open", solid(Qt::green));
  addPaths({"S"});
  TreeNode node = view.node("S");
  EXPECT_FALSE(shownColour(view, "S").isValid()) << "no image list yet";
  // The list is set after the node was added, so existing nodes must pick up their pictures too.
  // The view also takes its icon size from the pictures.
  view.setImageList(&images);
  EXPECT_EQ(view.iconSize(), QSize(12, 12));
  EXPECT_EQ(shownColour(view, "S"), QColor(Qt::red));
  node.setKind(NodeKind::OpenFolder);
  EXPECT_EQ(node.kind(), NodeKind::OpenFolder);
  EXPECT_EQ(node.image(), "open");
  EXPECT_EQ(shownColour(view, "S"), QColor(Qt::green));
  // The kind still gives the key "root", but the list holds only "closed" and "open", so the row
  // shows no picture instead of keeping the green one.
  node.setKind(NodeKind::Root);
  EXPECT_EQ(node.image(), "root");
  EXPECT_FALSE(shownColour(view, "S").isValid()) << "the list has no picture for it";
}

// Styles: what the branch column of an unfolded folder S/a (below the top-level S) shows and
// whether a click on it folds S/a.
struct StyleRow {
  TreeStyles style;
  bool pictures;
  bool lines;
  bool button;
  bool clickFolds;
};

void PrintTo(const StyleRow& row, std::ostream* out) {
  *out << "style " << row.style.toInt();
}

class TreeViewStyle : public TreeViewTest, public testing::WithParamInterface<StyleRow> {
 protected:
  // Dark pixels on the line from the column's centre to the node, beyond a button's reach.
  int linePixels(const QImage& image, QPoint centre, int right) const {
    const QRgb dark = view.palette().color(QPalette::Dark).rgb();
    int count = 0;
    for (int x = centre.x() + 5; x < right; ++x) count += image.pixel(x, centre.y()) == dark;
    return count;
  }
};

TEST_P(TreeViewStyle, DrawsLinesButtonsAndPicturesAsAsked) {
  const StyleRow& row = GetParam();
  ImageList images;
  images.add("closed", solid(Qt::red));
  view.setImageList(&images);
  view.setTreeStyle(row.style);
  EXPECT_EQ(view.treeStyle(), row.style);
  addPaths({"S", "S/a", "S/b", "S/a/x"});
  // Showing S/a/x unfolds S and S/a. The click at the end can only be seen to fold S/a if it
  // starts unfolded.
  view.node("S/a/x").ensureVisible();
  const QRect rect = treeprobe::rectOf(view, "S/a");
  // The branch column is one indentation wide and ends at the node's left edge. With an
  // indentation of 20 and a left edge at 40, the centre is at x = 30, line pixels are counted from
  // 35 to 39, and the button's edge is expected at 26.
  const QPoint centre(rect.left() - view.indentation() / 2, rect.top() + rect.height() / 2);
  // The picture is taken before the click, because a fold would change what the column shows.
  const QImage image = view.viewport()->grab().toImage();
  const QRgb dark = view.palette().color(QPalette::Dark).rgb();

  EXPECT_EQ(shownColour(view, "S/a").isValid(), row.pictures);
  EXPECT_EQ(linePixels(image, centre, rect.left()) > 0, row.lines);
  // Lines leave the centre to the right or run vertically through it, so a dark pixel to its left
  // can only belong to a button.
  EXPECT_EQ(image.pixel(centre.x() - 4, centre.y()) == dark, row.button);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(treeprobe::expanded(view, "S/a"), !row.clickFolds);
}

// Numbered as the classic control's styles: 5, 7, 4 and 1.
INSTANTIATE_TEST_SUITE_P(
    TreeView, TreeViewStyle,
    testing::Values(StyleRow{TreeStyle::Lines | TreeStyle::Pictures, true, true, false, false},
                    StyleRow{TreeStyle::Lines | TreeStyle::PlusMinus | TreeStyle::Pictures, true,
                             true, true, true},
                    StyleRow{TreeStyle::Lines, false, true, false, false},
                    StyleRow{TreeStyle::Pictures, true, false, false, false}),
    [](const auto& info) { return "Style" + std::to_string(info.param.style.toInt()); });

// Node by node: the tester, which walks every row at each change, checks the whole only once.
TEST_F(TreeViewTest, ALargeListingIsAddedWholeAndItsLastNodeShown) {
  constexpr int kEntries = 32766;
  addPaths({"S"});
  check.reset();
  bool eventLoopRan = false;
  // A queued call runs only when events are processed, so the flag stays false for as long as
  // neither adding nor showing a node lets the event loop in.
  QMetaObject::invokeMethod(
      &view, [&] { eventLoopRan = true; }, Qt::QueuedConnection);
  TreeNode last;
  int added = 0;
  for (int i = 0; i < kEntries; ++i) {
    const QString path = "S/f" + QString::number(i);
    last = view.add("S", Relationship::Child, path, path, NodeKind::File);
    added += last ? 1 : 0;
  }
  last.ensureVisible();
  EXPECT_FALSE(eventLoopRan) << "adding and showing never runs the event loop";

  // Attaching the model tester again checks the finished model, after the additions went through
  // without it.
  check.emplace(view.model());
  EXPECT_EQ(added, kEntries);
  EXPECT_EQ(nodeCount(), kEntries + 1);
  EXPECT_TRUE(treeprobe::expanded(view, "S"));
  const QRect viewport = view.viewport()->rect();
  EXPECT_TRUE(viewport.intersects(treeprobe::rectOf(view, last.text())));
  // The first child must have scrolled out of sight. Without this, a viewport that had not
  // scrolled, or rectangles that don't reflect scrolling, could pass.
  EXPECT_FALSE(viewport.intersects(treeprobe::rectOf(view, "S/f0")));
  int walked = 0;
  TreeNode child = view.node("S").child();
  // The loop stops on the last child, not past it, so `walked` counts steps between children and
  // is one less than their number. It also leaves `child` on the node compared with `last`.
  for (; child.next(); child = child.next()) ++walked;
  EXPECT_EQ(walked + 1, kEntries);
  EXPECT_EQ(child, last);
  // Shows that the queued call was really pending, without which the earlier check that it had not
  // run would prove nothing.
  QApplication::processEvents();
  EXPECT_TRUE(eventLoopRan);
}

TEST_F(TreeViewTest, ChildrenAddedAtOnceFollowTheExistingOnesAndSkipKnownKeys) {
  addPaths(kSample);
  // A node of its own elsewhere whose key is what a child of S/a named "k" would have.
  ASSERT_TRUE(view.add("S/b", Relationship::Child, "S/a/k", "S/a/k", NodeKind::File));
  // Of six names only n1 and n2 become nodes: x is already a child, the second n1 repeats the
  // first, the empty name is skipped, and k would give the key held by the node under S/b. The
  // result is the last node made, not the last name given.
  const TreeNode last =
      view.addChildren("S/a", listed({"n1", "x", "n2", "n1", "", "k"},
                                     {"leaf", "leaf", "closed", "closed", "leaf", "leaf"}));
  EXPECT_EQ(last, view.node("S/a/n2"));
  EXPECT_EQ(childTexts("S/a"), (QStringList{"S/a/x", "S/a/y", "S/a/n1", "S/a/n2"}));
  EXPECT_EQ(view.node("S/a/n1").image(), "leaf");
  EXPECT_EQ(view.node("S/a/n2").text(), "S/a/n2");
  EXPECT_EQ(view.node("S/a/n2").parent(), view.node("S/a"));
  EXPECT_EQ(view.node("S/a/x").image(), "closed") << "a known key keeps its node";
  EXPECT_EQ(view.node("S/a/k").parent(), view.node("S/b"));
  // Seven from the sample, the node under S/b, and the two new children.
  EXPECT_EQ(nodeCount(), 10);
  // Indexes and places stay right for the nodes added at once.
  EXPECT_GT(view.node("S/a/n2").index(), view.node("S/a/n1").index());
  EXPECT_EQ(view.node("S/a/n1").next(), view.node("S/a/n2"));
  view.removeAt(view.node("S/a/n1").index());
  EXPECT_EQ(childTexts("S/a"), (QStringList{"S/a/x", "S/a/y", "S/a/n2"}));
  EXPECT_FALSE(view.node("S/a/n1"));

  const QStringList before = dump();
  EXPECT_FALSE(view.addChildren("missing", listed({"a"}, {"leaf"})));
  // Both names are known, so nothing is added and the result is null, just as for a missing
  // parent.
  EXPECT_FALSE(view.addChildren("S", listed({"a", "b"}, {"leaf", "leaf"})));
  EXPECT_FALSE(view.add("S/a", Relationship::Child, "S/a/n2", "other", NodeKind::File))
      << "a child added at once holds its key against a node added alone";
  EXPECT_EQ(dump(), before);
  view.addChildren("S/a", listed({"n1"}, {"leaf"}));
  EXPECT_TRUE(view.node("S/a/n1")) << "a removed child's name can come back";
}

// Children added at once keep no key of their own, so the lookups that rebuild one must hold
// wherever a child can stand: deep, below a node added alone, and with a "/" in its name.
TEST_F(TreeViewTest, ChildrenAddedAtOnceAreFoundByKeyAtAnyDepth) {
  addPaths({"S", "S/d"});
  // The child named "x/y" gets the key S/x/y, which the child y of S/x, added next, gets as well.
  // Splitting a key at its last slash would therefore find only one of the two possible places.
  view.addChildren("S", listed({"x", "x/y", "z"}, {"closed", "leaf", "closed"}));
  view.addChildren("S/x", listed({"y", "q"}, {"leaf", "closed"}));
  view.addChildren("S/x/q", listed({"deep"}, {"leaf"}));
  view.addChildren("S/d", listed({"e"}, {"leaf"}));
  // This node stands under S/x/q but its key doesn't begin with that path. Keys of children added
  // below it build on its own key, giving alone/under.
  ASSERT_TRUE(view.add("S/x/q", Relationship::Child, "alone", "alone", NodeKind::Folder));
  view.addChildren("alone", listed({"under"}, {"leaf"}));

  const TreeNode slashed = view.node("S/x/y");
  ASSERT_TRUE(slashed);
  EXPECT_EQ(view.node("S/x/q/deep").parent(), view.node("S/x/q"));
  EXPECT_EQ(view.node("S/d/e").parent(), view.node("S/d"));
  EXPECT_EQ(view.node("alone/under").parent(), view.node("alone"));
  EXPECT_EQ(view.node("alone/under").text(), "alone/under");
  // Near misses: an unknown last part, a parent without children, an empty name at the end, start
  // or middle, and a missing child below a node with its own key.
  for (const char* missing : {"S/x/q/none", "S/z/deep", "S/x/", "/x", "S//x", "alone/x"})
    EXPECT_FALSE(view.node(missing)) << missing;

  // Two children, "x/y" of S and "y" of S/x, share a key: the lookup finds one of them, and
  // removing each forgets exactly its own.
  view.remove("S/x/y");
  EXPECT_TRUE(view.node("S/x/y")) << "the other node with that key";
  view.remove("S/x/y");
  EXPECT_FALSE(view.node("S/x/y"));
  EXPECT_EQ(childTexts("S"), (QStringList{"S/d", "S/x", "S/z"}));
  EXPECT_EQ(childTexts("S/x"), (QStringList{"S/x/q"}));
  view.remove("S/x");
  EXPECT_FALSE(view.node("S/x/q/deep"));
  EXPECT_FALSE(view.node("alone")) << "a node added alone goes with its subtree";
  EXPECT_TRUE(view.add("S", Relationship::Child, "alone", "alone", NodeKind::File));
  // S, S/d, S/z and S/d/e remain, and the new "alone" makes five. Its key was free again because
  // the earlier node went with S/x.
  EXPECT_EQ(nodeCount(), 5);
}

// Children made on another thread (as a large listing's are) join as if added there: in order,
// with their keys as text, their pictures' keys and details, skipping known names.
// A node's text is its whole path; a narrow tree draws the path's end, where the names differ,
// and cuts the start alike for every node of a folder. A short path shows whole.
TEST_F(TreeViewTest, ANarrowTreeShowsTheEndOfEachPath) {
  // The folder's path has to be wider than the viewport, or nothing would be cut and the checks
  // for a shortened text would fail.
  const QString folder = "127.0.0.1:2141/tree/with/a/long/way/down/to/the";
  addPaths({"127.0.0.1:2141"});
  view.add("127.0.0.1:2141", Relationship::Child, folder, folder, NodeKind::Folder);
  view.addChildren(folder, listed({"first file.txt", "second file.txt"}, {"leaf", "leaf"}));
  view.node(folder + "/second file.txt").ensureVisible();
  EXPECT_EQ(view.node(folder + "/first file.txt").text(), folder + "/first file.txt");
  QApplication::processEvents();

  const QStringList drawn = treeprobe::drawnTexts(view);
  EXPECT_TRUE(drawn.contains("127.0.0.1:2141")) << drawn.join('|').toStdString();
  for (const QString name : {"/first file.txt", "/second file.txt"}) {
    const auto shown = std::find_if(drawn.begin(), drawn.end(),
                                    [&](const QString& text) { return text.endsWith(name); });
    ASSERT_NE(shown, drawn.end()) << drawn.join('|').toStdString();
    // The drawn text must begin with an ellipsis (U+2026) and still end with the whole file name,
    // so the cut is at the start. The width check then makes sure that the shortened text really
    // fits.
    EXPECT_TRUE(shown->startsWith(QChar(0x2026))) << shown->toStdString();
    EXPECT_LT(shown->size(), (folder + name).size());
    EXPECT_LE(view.fontMetrics().horizontalAdvance(*shown), view.viewport()->width());
  }
  EXPECT_FALSE(view.horizontalScrollBar()->isVisible()) << "nothing to scroll to";
}

TEST_F(TreeViewTest, ChildrenPreparedOnAnotherThreadJoinInOrder) {
  addPaths(kSample);
  // Turns a child's name and details into its tooltip. Including the size in the result shows
  // which details reached which node.
  view.describe = [](const QString& name, const toolkit::NodeDetails& details) {
    return name + ":" + QString::number(details.size);
  };
  toolkit::PreparedChildren children;
  const NodeKind leaf = NodeKind::File;
  const NodeKind closed = NodeKind::Folder;
  std::thread([&] {
    // Details pair with names by position, so 42 belongs to p1 and the later names have none.
    // Three kinds are added for four names, and the name without a kind becomes no node. Joining
    // the thread before `children` is moved keeps the two threads from touching it at once.
    children = toolkit::PreparedChildren({"p1", "x", "p2", "never made"}, {{42, 0}});
    children.add(leaf);
    children.add(leaf);
    children.add(closed);
  }).join();
  const TreeNode last = view.addChildren("S/a", std::move(children));
  EXPECT_EQ(last, view.node("S/a/p2"));
  EXPECT_EQ(childTexts("S/a"), (QStringList{"S/a/x", "S/a/y", "S/a/p1", "S/a/p2"}));
  EXPECT_EQ(view.node("S/a/p1").text(), "S/a/p1");
  EXPECT_EQ(view.node("S/a/p1").image(), "leaf");
  EXPECT_EQ(view.node("S/a/p2").image(), "closed");
  EXPECT_EQ(view.node("S/a/x").image(), "closed") << "a known key keeps its node";
  EXPECT_EQ(treeprobe::toolTipOf(view, "S/a/p1"), "p1:42") << "described by its name, not path";
  EXPECT_EQ(treeprobe::toolTipOf(view, "S/a/p2"), "") << "no details, no tooltip";
  EXPECT_FALSE(view.node("S/a/never made"));
  EXPECT_EQ(view.node("S/a/p1").next(), view.node("S/a/p2"));
  EXPECT_EQ(nodeCount(), 9);
}

// A double-click on a node: the handler runs once with that node selected, and the node keeps
// its folding.
class TreeViewDoubleClick : public TreeViewTest, public testing::WithParamInterface<const char*> {
 protected:
  TreeViewDoubleClick() {
    addPaths({"S", "S/a", "S/b", "S/a/x"});
    // Unfolds S but leaves S/a folded, which gives the three states the tests click on: an open
    // folder, a folded one and a leaf.
    view.node("S/b").ensureVisible();
    QObject::connect(&view, &TreeView::leftDoubleClicked, [this] {
      ++calls;
      selectedInHandler = view.selectedItem().text();
    });
  }

  // A plain click comes first, as it does when a user double-clicks. A handler that also reacted
  // to single clicks would show up as a second call.
  void doubleClick(QPoint point) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, point);
  }

  // Item views place their in-place editors inside the viewport. Visibility is tested because a
  // closed editor can linger there until its deferred deletion.
  bool editorOpen() const {
    for (const QLineEdit* editor : view.viewport()->findChildren<QLineEdit*>())
      if (editor->isVisible()) return true;
    return false;
  }

  int calls = 0;
  QString selectedInHandler;
};

TEST_P(TreeViewDoubleClick, RaisesTheHandlerWithTheNodeSelected) {
  // The folding is noted before the click because it differs between the parameters: S starts
  // unfolded and S/a folded.
  const bool wasExpanded = treeprobe::expanded(view, GetParam());
  doubleClick(treeprobe::rectOf(view, GetParam()).center());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(selectedInHandler, GetParam());
  EXPECT_EQ(treeprobe::expanded(view, GetParam()), wasExpanded)
      << "the view folds nothing by itself";
  EXPECT_FALSE(editorOpen());
  QTest::keyClick(&view, Qt::Key_F2);
  EXPECT_FALSE(editorOpen()) << "node text is never edited in place";
}

INSTANTIATE_TEST_SUITE_P(TreeView, TreeViewDoubleClick,
                         testing::Values("S", "S/a", "S/b"),  // open, folded with a child, leaf
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in test
                           // names, so S/a becomes S_a.
                           return QString(info.param).replace('/', '_').toStdString();
                         });

TEST_F(TreeViewDoubleClick, ADoubleClickBelowTheNodesActsOnTheSelectedNode) {
  view.select(view.node("S/a"));
  // Five pixels above the viewport's bottom edge lies below the three visible rows, so the click
  // hits no node and the earlier selection has to stand.
  doubleClick(QPoint(10, view.viewport()->height() - 5));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(selectedInHandler, "S/a");
}

TEST_F(TreeViewDoubleClick, TheHandlerMayRemoveTheClickedNodesAncestors) {
  // Qt calls slots in the order they were connected, so the fixture's handler reads the selected
  // node before this one removes it. The view must then finish the event without the node that was
  // clicked.
  QObject::connect(&view, &TreeView::leftDoubleClicked, [this] { view.remove("S"); });
  doubleClick(treeprobe::rectOf(view, "S/a").center());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(nodeCount(), 0);
  EXPECT_FALSE(view.selectedItem());
}

TEST(TreeViewImageList, KeepsPicturesByKeyInTheOrderAdded) {
  ImageList images;
  EXPECT_FALSE(images.pictureSize().isValid());
  const std::vector<std::pair<QString, QColor>> pictures = {
      {"open", Qt::yellow}, {"closed", Qt::blue}, {"leaf", Qt::white}, {"root", Qt::black}};
  for (const auto& [key, colour] : pictures) images.add(key, solid(colour, 16));
  // The ignored picture differs in both colour and size, so the checks below would notice if it
  // replaced the yellow one or changed the list's picture size from 16 to 8.
  images.add("open", solid(Qt::red, 8));  // a second picture under a key is ignored

  EXPECT_EQ(images.count(), 4);
  EXPECT_EQ(images.keys(), (QStringList{"open", "closed", "leaf", "root"}));
  EXPECT_EQ(images.pictureSize(), QSize(16, 16));
  for (const auto& [key, colour] : pictures) {
    EXPECT_TRUE(images.contains(key));
    EXPECT_EQ(images.picture(key).toImage().pixelColor(3, 3), colour) << key.toStdString();
  }
  EXPECT_FALSE(images.contains("Open")) << "keys are case-sensitive";
  EXPECT_TRUE(images.picture("missing").isNull());
  EXPECT_TRUE(images.icon("missing").isNull());
}

}  // namespace
