// Whole changes to the tree view's nodes: a folder's children removed or refreshed at once, a
// node renamed, listed children found by name through any order of removals; and the model
// tester failing a test on a broken model.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <random>

#include "window/tree_fixture.h"

namespace {

using namespace treetest;

// Every change the model announces, counted by kind.
struct Changes {
  // The spies count from the moment they are connected, so a test builds this after its setup and
  // just before the change it measures. Each count is of signals, not rows: four rows removed
  // together count as one.
  explicit Changes(QAbstractItemModel* model)
      : inserted(model, &QAbstractItemModel::rowsInserted),
        removed(model, &QAbstractItemModel::rowsRemoved),
        arranged(model, &QAbstractItemModel::layoutChanged),
        reset(model, &QAbstractItemModel::modelReset) {}
  QSignalSpy inserted;
  QSignalSpy removed;
  QSignalSpy arranged;
  QSignalSpy reset;
};

// S holds listed children a, b, c and d; a holds x (holding deep) and y, and is unfolded; b
// holds z; "S/a/own" is a node with a key of its own below a, "alone" one whose key is not.
class TreeChanges : public TreeViewTest {
 protected:
  // Builds eleven nodes: S, its four listed children, x, y, deep, z, own and alone. Tests that
  // compare nodeCount() rely on that number. Own and alone are added singly with keys given in
  // full, while the listed children get theirs from the folder's key and their name.
  TreeChanges() {
    addPaths({"S"});
    view.addChildren("S", listed({"a", "b", "c", "d"}, {"open", "open", "closed", "leaf"},
                                 {{-1, 0}, {-1, 0}, {-1, 0}, {10, 0}}));
    view.addChildren("S/a", listed({"x", "y"}, {"open", "leaf"}));
    view.addChildren("S/a/x", listed({"deep"}, {"leaf"}));
    view.addChildren("S/b", listed({"z"}, {"leaf"}));
    view.add("S/a", Relationship::Child, "S/a/own", "S/a/own", NodeKind::File);
    view.add("S/a/x", Relationship::Child, "alone", "alone", NodeKind::File);
    // The tooltip becomes the size as text, which lets a test read back through the view which
    // details a node holds.
    view.describe = [](const QString&, const toolkit::NodeDetails& details) {
      return QString::number(details.size);
    };
    // Making the deepest node visible unfolds S, S/a and S/a/x, so that later tests have a folding
    // state to lose.
    view.node("S/a/x/deep").ensureVisible();
  }
};

TEST_F(TreeChanges, RemovingAFoldersChildrenIsOneChange) {
  const TreeNode folder = view.node("S");
  view.select(view.node("S/a/x/deep"));
  Changes changes(view.model());
  view.removeChildren(folder);
  EXPECT_EQ(changes.removed.size(), 1);
  // Arguments 1 and 2 of rowsRemoved are the first and last row, so 0 and 3 cover the four
  // children of S. The nodes below them go without a signal of their own.
  EXPECT_EQ(changes.removed.first().at(1).toInt(), 0);
  EXPECT_EQ(changes.removed.first().at(2).toInt(), 3);
  EXPECT_FALSE(folder.child());
  EXPECT_EQ(nodeCount(), 1);
  for (const char* key : {"S/a", "S/a/x/deep", "S/a/own", "alone", "S/b/z"})
    EXPECT_FALSE(view.node(key)) << key;
  EXPECT_EQ(view.selectedItem(), folder) << "the selection below goes to the folder";
  view.removeChildren(folder);  // none left: nothing to tell
  view.removeChildren(TreeNode());
  EXPECT_EQ(changes.removed.size(), 1);
  view.addChildren("S", listed({"a"}, {"leaf"}));
  view.add("S", Relationship::Child, "alone", "alone", NodeKind::File);
  EXPECT_TRUE(view.node("S/a") && view.node("alone")) << "the keys are free again";
}

// The listing drops b, adds new, changes the order and holds two entries that must be passed over:
// an empty name and a second "a". That leaves d, new, a and c, and the node returned is the last
// of these, c, although the listing ends with "a".
TEST_F(TreeChanges, ARefreshKeepsTheChildrenStillListedWithTheirSubtreesAndFolding) {
  // An index that is the same afterwards shows that the node itself was kept, not removed and
  // added again under the same key.
  const int aIndex = view.node("S/a").index();
  const int dIndex = view.node("S/d").index();
  view.select(view.node("S/b/z"));
  Changes changes(view.model());
  // The listing calls a "closed", yet its picture must stay "open", as the folder is still
  // unfolded with its children. The two details belong by position to d and new, hence the
  // tooltips 20 and 30.
  const TreeNode last = view.refreshChildren(
      "S", listed({"d", "new", "a", "", "c", "a"},
                  {"leaf", "leaf", "closed", "leaf", "leaf", "closed"}, {{20, 0}, {30, 0}}));
  EXPECT_EQ(childTexts("S"), (QStringList{"S/d", "S/new", "S/a", "S/c"}));
  EXPECT_EQ(last, view.node("S/c"));
  EXPECT_EQ(view.node("S/a").index(), aIndex);
  EXPECT_EQ(view.node("S/d").index(), dIndex);
  EXPECT_EQ(view.node("S/a").image(), "open") << "a child that stays keeps its picture";
  EXPECT_EQ(view.node("S/new").image(), "leaf");
  EXPECT_TRUE(treeprobe::expanded(view, "S/a"));
  EXPECT_TRUE(treeprobe::expanded(view, "S/a/x"));
  EXPECT_EQ(childTexts("S/a"), (QStringList{"S/a/x", "S/a/y", "S/a/own"}));
  EXPECT_TRUE(view.node("S/a/x/deep") && view.node("alone"));
  EXPECT_EQ(treeprobe::toolTipOf(view, "S/d"), "20") << "the listed details show";
  EXPECT_EQ(treeprobe::toolTipOf(view, "S/new"), "30");
  EXPECT_FALSE(view.node("S/b"));
  EXPECT_FALSE(view.node("S/b/z"));
  EXPECT_EQ(view.selectedItem(), view.node("S")) << "the selection in a child gone goes up";
  // Eleven nodes less b and its child z, plus new, make ten.
  EXPECT_EQ(nodeCount(), 10);
  EXPECT_EQ(changes.inserted.size(), 1);
  EXPECT_EQ(changes.arranged.size(), 1);
  EXPECT_EQ(changes.removed.size(), 1);
  EXPECT_EQ(changes.reset.size(), 0);
}

// A child with a key of its own stays when its key is what the listing's name makes.
TEST_F(TreeChanges, ARefreshTreatsAChildWithAKeyOfItsOwnByThatKey) {
  const int ownIndex = view.node("S/a/own").index();
  // In the folder S/a the name "own" makes the key "S/a/own", which is the key that node was added
  // with, so it is kept and moved to the front. The repeated "own" adds nothing, and y goes
  // because it is not listed.
  view.refreshChildren("S/a", listed({"own", "x", "own", "new"}, {"leaf", "open", "leaf", "leaf"}));
  EXPECT_EQ(childTexts("S/a"), (QStringList{"S/a/own", "S/a/x", "S/a/new"}));
  EXPECT_EQ(view.node("S/a/own").index(), ownIndex);
  EXPECT_FALSE(view.node("S/a/y"));
  EXPECT_TRUE(view.node("S/a/x/deep"));
}

// One row of the table: the names listed for S, the children expected in order, and how many
// signals of each kind may be raised.
struct Refresh {
  const char* name;
  QStringList listing;
  QStringList expected;
  int inserted, arranged, removed;
};

// GoogleTest finds this overload by the argument's namespace and prints the row's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const Refresh& row, std::ostream* out) {
  *out << row.name;
}

// Takes the prepared tree from TreeChanges and adds the parameter, so each row starts from a fresh
// S with a, b, c and d.
class TreeRefresh : public TreeChanges, public testing::WithParamInterface<Refresh> {};

// Each kind of change is announced once, and only when there is something to announce.
TEST_P(TreeRefresh, AnnouncesOnlyWhatChanged) {
  const Refresh& row = GetParam();
  Changes changes(view.model());
  QStringList images;
  for (qsizetype i = 0; i < row.listing.size(); ++i) images << "leaf";
  const TreeNode last = view.refreshChildren("S", listed(row.listing, images));
  EXPECT_EQ(childTexts("S"), row.expected);
  // With nothing listed there is no last child, and the call returns a null node.
  EXPECT_EQ(last, row.expected.isEmpty() ? TreeNode() : view.node(row.expected.last()));
  EXPECT_EQ(changes.inserted.size(), row.inserted);
  EXPECT_EQ(changes.arranged.size(), row.arranged);
  EXPECT_EQ(changes.removed.size(), row.removed);
}

// Position decides what is announced. Losing d at the end is a removal alone, while losing a also
// moves b, c and d up and expects a layout change as well. In the same way e at the end is one
// insertion, but n between a and b needs an insertion and a layout change.
INSTANTIATE_TEST_SUITE_P(
    TreeView, TreeRefresh,
    testing::Values(
        Refresh{"Unchanged", {"a", "b", "c", "d"}, {"S/a", "S/b", "S/c", "S/d"}, 0, 0, 0},
        Refresh{
            "NewAtTheEnd", {"a", "b", "c", "d", "e"}, {"S/a", "S/b", "S/c", "S/d", "S/e"}, 1, 0, 0},
        Refresh{"LastGone", {"a", "b", "c"}, {"S/a", "S/b", "S/c"}, 0, 0, 1},
        Refresh{"FirstGone", {"b", "c", "d"}, {"S/b", "S/c", "S/d"}, 0, 1, 1},
        Refresh{"Reordered", {"d", "c", "b", "a"}, {"S/d", "S/c", "S/b", "S/a"}, 0, 1, 0},
        Refresh{"NewInTheMiddle",
                {"a", "n", "b", "c", "d"},
                {"S/a", "S/n", "S/b", "S/c", "S/d"},
                1,
                1,
                0},
        Refresh{"AllGone", {}, {}, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeChanges, ARefreshOfAnUnknownFolderDoesNothing) {
  const QStringList before = dump();
  EXPECT_FALSE(view.refreshChildren("S/zz", listed({"a"}, {"leaf"})));
  EXPECT_EQ(dump(), before);
}

TEST_F(TreeChanges, ARenamedFolderKeepsItsPlaceSubtreeAndFoldingAndTheKeysBelowFollow) {
  // The expected state is the old dump with S/a replaced by S/m in each line. Pictures, indexes,
  // depths and order are thereby required to stay, and the line of "alone" does not change since
  // its text lacks that prefix.
  const QStringList indexesBefore = dump().replaceInStrings("S/a", "S/m");
  Changes changes(view.model());
  ASSERT_TRUE(view.rename("S/a", "S/m", "S/m"));
  EXPECT_EQ(dump(), indexesBefore) << "same nodes, same places, texts that follow the keys";
  EXPECT_EQ(childTexts("S"), (QStringList{"S/m", "S/b", "S/c", "S/d"}));
  for (const char* gone : {"S/a", "S/a/x", "S/a/x/deep", "S/a/own"})
    EXPECT_FALSE(view.node(gone)) << gone;
  for (const char* key : {"S/m", "S/m/x", "S/m/x/deep", "S/m/own", "alone"})
    EXPECT_TRUE(view.node(key)) << key;
  EXPECT_EQ(view.node("S/m/own").parent(), view.node("S/m"));
  EXPECT_TRUE(treeprobe::expanded(view, "S/m"));
  EXPECT_TRUE(treeprobe::expanded(view, "S/m/x"));
  // No rows may be announced as added, removed or moved: views drop folding and selection for rows
  // that are removed.
  EXPECT_EQ(changes.inserted.size() + changes.removed.size() + changes.arranged.size(), 0);
  // The new names are the children's names: a listing finds them.
  view.refreshChildren("S/m", listed({"x", "y"}, {"closed", "leaf"}));
  EXPECT_TRUE(view.node("S/m/x/deep")) << "x stayed";
  EXPECT_TRUE(view.addChildren("S", listed({"a"}, {"leaf"}))) << "the old name is free";
}

struct Rename {
  const char* name;
  QString key, newKey, newText;
  QString foundAs;  // the key that finds the node afterwards
  QString text;     // its text then
};

void PrintTo(const Rename& row, std::ostream* out) {
  *out << row.name;
}

class TreeRename : public TreeChanges, public testing::WithParamInterface<Rename> {};

// The node is fetched before the rename and compared afterwards, so a new node under the new key
// would not pass. The parent must be the same too, even where the new key no longer starts with
// the parent's key.
TEST_P(TreeRename, FindsTheNodeByItsNewKeyAndShowsItsText) {
  const Rename& row = GetParam();
  const TreeNode node = view.node(row.key);
  const TreeNode parent = node.parent();
  ASSERT_TRUE(view.rename(row.key, row.newKey, row.newText));
  EXPECT_EQ(view.node(row.foundAs), node);
  EXPECT_EQ(node.text(), row.text);
  EXPECT_EQ(node.parent(), parent);
  // The TextOnly row keeps its key, so there the old key must go on finding the node.
  if (row.key != row.foundAs) {
    EXPECT_FALSE(view.node(row.key));
  }
}

// A key is a label and not a path that is taken apart: "S/c/d" stays a direct child of S, and
// "other" stays below S as well.
INSTANTIATE_TEST_SUITE_P(
    TreeView, TreeRename,
    testing::Values(Rename{"ListedChild", "S/c", "S/e", "S/e", "S/e", "S/e"},
                    Rename{"TextOnly", "S/c", "S/c", "shown", "S/c", "shown"},
                    Rename{"OutOfItsParentsKeys", "S/c", "other", "other", "other", "other"},
                    Rename{"NodeWithAKeyOfItsOwn", "alone", "lonely", "lonely", "lonely", "lonely"},
                    Rename{"TopLevel", "S", "T", "T", "T", "T"},
                    Rename{"NameWithASlash", "S/c", "S/c/d", "S/c/d", "S/c/d", "S/c/d"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeChanges, RenamingTheTopNodeMovesTheKeysMadeFromItsKey) {
  ASSERT_TRUE(view.rename("S", "T", "T"));
  // Text equal to key shows that both were rewritten together down to the deepest level. "alone"
  // was not made from S's key and keeps its own.
  for (const char* key : {"T/a/x/deep", "T/a/own", "T/d", "alone"})
    EXPECT_EQ(view.node(key).text(), key) << key;
  for (const char* key : {"S", "S/a", "S/a/own"}) EXPECT_FALSE(view.node(key)) << key;
  EXPECT_EQ(nodeCount(), 11);
}

TEST_F(TreeChanges, ARenameThatWouldTakeAKeyInUseChangesNothing) {
  // This node sits under S/b but holds the key that S/a/own would get if S/a became S/m. The clash
  // shows up below the renamed node, so the keys of the whole subtree must be checked before the
  // first one is changed.
  view.add("S/b", Relationship::Child, "S/m/own", "S/m/own", NodeKind::File);
  const QStringList before = dump();
  EXPECT_FALSE(view.rename("S/a", "S/b", "S/b")) << "a listed sibling's";
  EXPECT_FALSE(view.rename("S/a", "alone", "alone")) << "a node's own";
  EXPECT_FALSE(view.rename("S/a", "S/m", "S/m")) << "S/a/own would take S/m/own";
  EXPECT_FALSE(view.rename("S/a", "", ""));
  EXPECT_FALSE(view.rename("S/zz", "S/n", "S/n"));
  EXPECT_EQ(dump(), before);
  EXPECT_TRUE(view.node("S/a/own") && view.node("S/a/x/deep"));
}

// A listed child is found by its name until it is removed, whatever was removed around it.
TEST_F(TreeViewTest, ListedChildrenAreFoundUntilRemovedInAnyOrder) {
  addPaths({"S"});
  QStringList names;
  for (int i = 0; i < 512; ++i) names << QStringLiteral("n%1").arg(i);
  view.addChildren("S", listed(names, QStringList(names.size(), "leaf")));
  std::vector<int> order(std::size_t(names.size()));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  // The fixed seed repeats the same order on each run with the same library, so a failing step can
  // be found again.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::vector<bool> in(order.size(), true);
  for (std::size_t step = 0; step < order.size(); ++step) {
    view.remove("S/" + names[order[step]]);
    in[std::size_t(order[step])] = false;
    // Checking all 512 names after each removal would take 262,144 lookups. Every 37th step and
    // the last one make 15 rounds, or 7,680 lookups.
    if (step % 37 != 0 && step + 1 != order.size()) continue;
    for (std::size_t i = 0; i < in.size(); ++i) {
      ASSERT_EQ(bool(view.node("S/" + names[int(i)])), bool(in[i])) << "step " << step << ": " << i;
    }
  }
  EXPECT_FALSE(view.node("S").child());
  view.addChildren("S", listed({"n3"}, {"leaf"}));
  EXPECT_TRUE(view.node("S/n3")) << "an emptied folder takes names again";
}

// A model that calls its invisible root enabled, which the tester rejects.
class BrokenModel : public QAbstractListModel {
 public:
  // One row at the top and none below a valid index keep the list flat, which leaves the flags as
  // the rule this model breaks.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex&, int) const override { return {}; }
  Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }
};

void checkABrokenModel() {
  BrokenModel model;
  // Declared after the model it watches, so it is destroyed first.
  ModelCheck check(&model);
}

TEST(ModelCheck, FailsTheTestOnABrokenModel) {
  // The macro wants exactly one non-fatal failure, with this text in its message. No failure, or a
  // second one, fails the test.
  EXPECT_NONFATAL_FAILURE(checkABrokenModel(), "QAbstractItemModelTester");
}

}  // namespace
