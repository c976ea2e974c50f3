// Times the double-click that opens a large remote folder in the real window, offscreen, on
// the production FTP library: from the click to the painted tree with its last entry in view.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/inet/curl_wininet.h"
#include "stall_meter.h"
#include "support/window_harness.h"

namespace {

struct Expanded {
  double milliseconds = 0;
  double cpuMilliseconds = 0;  // this process only; the server's share is not in it
  int entries = 0;
  bool lastVisible = false;
  double stallMilliseconds = 0;  // the window thread's longest stall meanwhile
};

double cpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int countChildren(const toolkit::TreeNode& parent, toolkit::TreeNode* last) {
  int count = 0;
  for (toolkit::TreeNode child = parent.child(); child; child = child.next()) {
    *last = child;
    ++count;
  }
  return count;
}

// The user's gesture: a click that selects, then the double-click; the clock stops once the
// event loop has painted what the handler left.
Expanded expand(WindowHarness& harness, const QString& key) {
  toolkit::TreeView& tree = *harness->TreeView1;
  toolkit::TreeNode node = tree.node(key);
  node.ensureVisible();
  QApplication::processEvents();
  const QPoint point = treeprobe::rectOf(tree, key).center();
  const double cpuBefore = cpuMilliseconds();
  QElapsedTimer clock;
  clock.start();
  const StallMeter stalls;
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, point);
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, point);
  QApplication::processEvents();
  Expanded result;
  result.stallMilliseconds = stalls.worstMilliseconds();
  result.milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  result.cpuMilliseconds = cpuMilliseconds() - cpuBefore;
  toolkit::TreeNode last;
  result.entries = countChildren(node, &last);
  result.lastVisible =
      last && tree.viewport()->rect().intersects(treeprobe::rectOf(tree, last.text()));
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_expand SERVER USER PASSWORD FOLDER\n");
    return 2;
  }
  const QString server = QString::fromLocal8Bit(argv[1]);
  const auto library = inet::makeCurlWinInet();
  WindowHarness harness(*library);
  harness.leaveTreeUnchecked();
  harness.start();
  harness.connect(server, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  const QString key = server + QLatin1Char('/') + QString::fromLocal8Bit(argv[4]);
  if (!harness->bConnected || !harness->TreeView1->node(key)) {
    std::fprintf(stderr, "not connected, or no node %s: %s\n", qPrintable(key),
                 qPrintable(harness.boxes.texts().join(QLatin1Char('|'))));
    return 1;
  }
  const Expanded result = expand(harness, key);
  std::printf("expand_ms=%.2f cpu_ms=%.2f entries=%d last_visible=%d boxes=%zu stall_ms=%.2f\n",
              result.milliseconds, result.cpuMilliseconds, result.entries,
              result.lastVisible ? 1 : 0, harness.boxes.shown.size(), result.stallMilliseconds);
  return result.lastVisible && harness.boxes.shown.empty() ? 0 : 1;
}
