// What the tree shows after a listing of more entries than fit, in the real window against real
// servers: the node listed stays in view, with as many of its entries as fit below it.
#include <QScrollBar>
#include <QTest>

#include "integration/window_fixture.h"

namespace windowtest {
namespace {

constexpr int kEntries = 80;  // many more rows than the tree shows at once

class InView : public ServerWindow {
 protected:
  testsupport::RemoteTree tree() const override {
    testsupport::RemoteTree made{{"many"}, {}};
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = "file" + std::to_string(100 + i) + ".txt";
      made.files.push_back({name, "x"});
      made.files.push_back({"many/" + name, "x"});
    }
    return made;
  }
  WindowHarness& h() { return *harness_; }
  // The whole row of the node is in the tree's viewport.
  bool inView(const QString& below) {
    const QRect row = treeprobe::rectOf(*h()->TreeView1, node(below));
    return !row.isEmpty() && h()->TreeView1->viewport()->rect().contains(row);
  }
  // The node's first child is in view, right below it.
  bool firstEntryInView(const QString& below) {
    const toolkit::TreeNode first = h()->TreeView1->node(node(below)).child();
    return first && inView(first.text().mid(server().size() + 1));
  }
};

TEST_P(InView, TheServersNodeAndTheFolderOpenedStayInViewWithTheirFirstEntries) {
  connect();
  ASSERT_GT(h()->TreeView1->verticalScrollBar()->maximum(), 0) << "the listing fits: no test";
  EXPECT_TRUE(inView("")) << "the server's node, after Connect";
  EXPECT_TRUE(firstEntryInView(""));

  h().doubleClickNode(node("many"));
  ASSERT_EQ(h().childrenOf(node("many")).size(), kEntries);
  EXPECT_TRUE(inView("many")) << "the folder opened";
  EXPECT_TRUE(firstEntryInView("many"));
  EXPECT_TRUE(h().boxes.shown.empty()) << h().boxes.texts().join("|").toStdString();
}

INSTANTIATE_FOR_LOCAL_SERVERS(InView);

}  // namespace
}  // namespace windowtest
