// A tree view shown offscreen, its model checked by Qt's tester, and ways to fill and read it.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <optional>

#include "platform/toolkit/tree_view.h"
#include "support/tree_probe.h"

namespace treetest {

using toolkit::NodeKind;
using toolkit::PreparedChildren;
using toolkit::Relationship;
using toolkit::TreeNode;
using toolkit::TreeView;

// A listing's children, each name shown with the picture keyed at its place in `images`.
inline PreparedChildren listed(const QStringList& names, const QStringList& images,
                               const QList<toolkit::NodeDetails>& details = {}) {
  PreparedChildren children(names, details);
  for (const QString& image : images) children.add(treeprobe::kindShownAs(image));
  return children;
}

class TreeViewTest : public testing::Test {
 protected:
  TreeViewTest() {
    view.resize(240, 180);
    view.show();
    check.emplace(view.model());
  }

  // Adds each path under the path before its last "/"; a path without "/" goes last at the top.
  void addPaths(const QStringList& paths) {
    for (const QString& path : paths) {
      const QString parent = path.contains('/') ? path.section('/', 0, -2) : QString();
      ASSERT_TRUE(view.add(parent, Relationship::Child, path, path, NodeKind::Folder))
          << path.toStdString();
    }
  }

  // The texts of the node's children in order, walked by child() and next(); the top level's
  // for an empty key.
  QStringList childTexts(const QString& key) const {
    if (key.isEmpty()) return treeprobe::childTexts(view);
    QStringList texts;
    for (TreeNode child = view.node(key).child(); child; child = child.next())
      texts << child.text();
    return texts;
  }

  int nodeCount() const { return treeprobe::rowsBelow(*view.model()); }

  // Every node as text|image|index with its depth, depth first from the first top-level node,
  // whose key is its text: the whole state of the tree.
  QStringList dump() const {
    QStringList lines;
    std::function<void(TreeNode, int)> walk = [&](TreeNode node, int depth) {
      for (; node; node = node.next()) {
        lines << QString(depth, ' ') + node.text() + '|' + node.image() + '|' +
                     QString::number(node.index());
        walk(node.child(), depth + 1);
      }
    };
    walk(view.node(view.model()->index(0, 0).data().toString()), 0);
    return lines;
  }

  TreeView view;
  std::optional<ModelCheck> check;
};

const QStringList kSample = {"S", "S/a", "S/b", "S/c", "S/a/x", "S/a/y", "S/a/x/deep"};

}  // namespace treetest
