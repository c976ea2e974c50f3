// Times the tree view on the largest listing the tree takes: fill, show the last, walk, fold.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/toolkit/image_list.h"
#include "platform/toolkit/tree_view.h"

namespace {

using toolkit::Relationship;
using toolkit::TreeNode;
using toolkit::TreeView;

// The names run from S/f0 to S/f32765; with the root S the filled tree holds 32767 nodes.
constexpr int kEntries = 32766;

// Runs the step once, on this thread, and reads the clock before printing: 2500000 ns is shown as
// 2.5 ms.
void timed(const char* what, const std::function<void()>& step) {
  QElapsedTimer clock;
  clock.start();
  step();
  std::printf("%-52s %8.1f ms\n", what, clock.nsecsElapsed() / 1e6);
}

// The root S must already exist, as each entry is added as its child, with the path as both key
// and text.
void fill(TreeView& view) {
  TreeNode last;
  for (int i = 0; i < kEntries; ++i) {
    const QString path = QStringLiteral("S/f") + QString::number(i);
    last = view.add(QStringLiteral("S"), Relationship::Child, path, path, toolkit::NodeKind::File);
  }
  last.ensureVisible();
}

// Expects a tree holding just the root S and leaves it so, which lets main call it repeatedly on
// one view. The selection is made untimed, after the fill has created the entries and before the
// fold, whose cost is then measured with that node selected.
void run(TreeView& view, const char* selection, const std::function<void()>& select) {
  std::printf("-- %s\n", selection);
  timed("add the listing and show its last entry", [&] { fill(view); });
  // grab paints into a pixmap before it returns, so the drawing falls inside the measured time
  // instead of waiting for the event loop.
  timed("draw", [&] { view.viewport()->grab(); });
  timed("walk the children by next()", [&] {
    int count = 0;
    for (TreeNode child = view.node(QStringLiteral("S")).child(); child; child = child.next())
      ++count;
    if (count != kEntries) std::abort();
  });
  select();
  timed("fold the folder (remove its children)",
        [&] { view.removeChildren(view.node(QStringLiteral("S"))); });
  timed("draw", [&] { view.viewport()->grab(); });
  timed("add the listing again", [&] { fill(view); });
  timed("remove the root with the listing", [&] { view.remove(QStringLiteral("S")); });
  // Puts back the root just removed, outside the timing, because the next fill needs it as parent.
  view.add({}, Relationship::First, QStringLiteral("S"), QStringLiteral("S"),
           toolkit::NodeKind::Root);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks the platform when constructed; the 0 keeps a value
  // already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  toolkit::ImageList images;
  for (const char* key : {"open", "closed", "leaf", "root"}) {
    QPixmap picture(16, 16);
    picture.fill(Qt::darkYellow);
    images.add(QString::fromLatin1(key), picture);
  }
  TreeView view;
  view.setImageList(&images);
  view.setTreeStyle({toolkit::TreeStyle::Lines, toolkit::TreeStyle::Pictures});
  view.resize(153, 161);  // the window's tree, in pixels
  view.show();
  view.add({}, Relationship::First, QStringLiteral("S"), QStringLiteral("S"),
           toolkit::NodeKind::Root);

  run(view, "the folder selected", [&] { view.select(view.node(QStringLiteral("S"))); });
  run(view, "its first entry selected", [&] { view.select(view.node(QStringLiteral("S/f0"))); });
  run(view, "its last entry selected",
      [&] { view.select(view.node(QStringLiteral("S/f") + QString::number(kEntries - 1))); });
  return 0;
}
