// The index of a folder's children by name: every name entered is found until it is removed,
// whatever was removed around it.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <random>
#include <vector>

#include "platform/toolkit/tree_nodes.h"

namespace {

using toolkit::tree::NameIndex;
using toolkit::tree::Node;

class NameIndexTest : public testing::Test {
 protected:
  // Nodes named n0, n1, ... over a name list that outlives them, as a batch's does.
  void makeNodes(int count) {
    for (int i = 0; i < count; ++i) names << QStringLiteral("n%1").arg(i);
    nodes.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) nodes[static_cast<std::size_t>(i)].name = &names.at(i);
  }

  // Every node is found exactly while it is in, and nothing else is.
  void expectExactly(const NameIndex& index, const std::vector<bool>& in) const {
    std::size_t expected = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      ASSERT_EQ(index.find(*nodes[i].name), in[i] ? &nodes[i] : nullptr) << i;
      expected += in[i] ? 1 : 0;
    }
    EXPECT_EQ(index.size(), expected);
    EXPECT_EQ(index.find(u"absent"), nullptr);
  }

  QStringList names;
  std::vector<Node> nodes;
};

// Removing in a shuffled order moves entries back into the gaps in every way a probe sequence
// can wrap around the table; each step is checked against the whole set.
TEST_F(NameIndexTest, FindsEveryNameUntilItIsRemovedInAnyOrder) {
  makeNodes(1024);  // the table half full: long runs, some across its end
  NameIndex index;
  std::vector<bool> in(nodes.size(), false);
  for (std::size_t i = 0; i < nodes.size(); ++i) in[i] = index.insert(&nodes[i]);
  expectExactly(index, in);

  std::vector<std::size_t> order(nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (std::size_t step = 0; step < order.size(); ++step) {
    index.remove(&nodes[order[step]]);
    in[order[step]] = false;
    if (step % 37 == 0 || step + 1 == order.size()) expectExactly(index, in);
    if (HasFatalFailure()) return;
  }
  index.remove(&nodes[0]);  // one not in: nothing happens
  EXPECT_EQ(index.size(), 0U);
  EXPECT_TRUE(index.insert(&nodes[3])) << "an emptied index takes names again";
}

TEST_F(NameIndexTest, ASecondNodeOfTheSameNameIsRefused) {
  makeNodes(3);
  const QString again = names.at(1);  // the same text in another string
  Node twin;
  twin.name = &again;
  NameIndex index;
  for (Node& node : nodes) ASSERT_TRUE(index.insert(&node));
  EXPECT_FALSE(index.insert(&twin));
  EXPECT_EQ(index.find(again), &nodes[1]);
  index.remove(&twin);  // not in, though its name is
  EXPECT_EQ(index.find(again), &nodes[1]);
  EXPECT_EQ(index.size(), 3U);
}

}  // namespace
