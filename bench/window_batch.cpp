// A folder downloaded in the real window, offscreen, on the production FTP library, from the
// tree's Download item: how long the window thread stalls at worst while the batch's workers
// run, its progress dialog and the tree's refresh at the end included.
//
//   bench_window_batch SERVER USER PASSWORD FOLDER LOCAL_FOLDER
//
// FOLDER is a node below the server's (a folder at the login folder); LOCAL_FOLDER is empty.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <cstdio>
#include <cstdlib>

#include "platform/inet/curl_wininet.h"
#include "stall_meter.h"
#include "support/window_harness.h"

namespace {

// A right-click on the tree's current row, as the desktop delivers it: the menu it opened.
QMenu* menuOnCurrent(QTreeView& view) {
  const QPoint point = view.visualRect(view.currentIndex()).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, point, view.viewport()->mapToGlobal(point));
  QApplication::sendEvent(view.viewport(), &event);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* actionNamed(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "usage: bench_window_batch SERVER USER PASSWORD FOLDER LOCAL_FOLDER\n");
    return 2;
  }
  const auto library = inet::makeCurlWinInet();
  WindowHarness harness(*library, {}, nullptr, QDir::cleanPath(QString::fromLocal8Bit(argv[5])));
  harness.leaveTreeUnchecked();
  harness.start();
  harness.connect(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                  QString::fromLocal8Bit(argv[3]));
  const QString key =
      QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') + QString::fromLocal8Bit(argv[4]);
  toolkit::TreeNode folder = harness->TreeView1->node(key);
  if (folder) {
    folder.ensureVisible();
    harness->TreeView1->select(folder);
  }
  QMenu* menu = harness->bConnected && folder ? menuOnCurrent(*harness->TreeView1) : nullptr;
  QAction* download = menu != nullptr ? actionNamed(*menu, QStringLiteral("&Download")) : nullptr;
  if (download == nullptr) {
    std::fprintf(stderr, "connected %d, node %d, menu %d: no Download on the node %s\n",
                 static_cast<int>(harness->bConnected), static_cast<int>(bool(folder)),
                 static_cast<int>(menu != nullptr), argv[4]);
    return 1;
  }
  QElapsedTimer clock;
  clock.start();
  const StallMeter stalls;
  download->trigger();
  menu->hide();
  // The item's work follows the click, and returns once the batch ended: the window waits for
  // it in an event loop of its own.
  QCoreApplication::processEvents();
  std::printf("batch_ms=%.2f stall_ms=%.2f boxes=%zu\n", clock.nsecsElapsed() / 1e6,
              stalls.worstMilliseconds(), harness.boxes.shown.size());
  return harness.boxes.shown.empty() ? 0 : 1;
}
