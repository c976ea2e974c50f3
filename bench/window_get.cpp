// A Get in the real window, offscreen, on the production FTP library: how long the window
// thread stalls at worst while a large file downloads (the call runs on a worker thread).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/inet/curl_wininet.h"
#include "stall_meter.h"
#include "support/window_harness.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "usage: bench_window_get SERVER USER PASSWORD FILE LOCAL_FOLDER\n");
    return 2;
  }
  const QString server = QString::fromLocal8Bit(argv[1]);
  const auto library = inet::makeCurlWinInet();
  WindowHarness harness(*library, {}, nullptr, QDir::cleanPath(QString::fromLocal8Bit(argv[5])));
  harness.leaveTreeUnchecked();
  harness.start();
  harness.connect(server, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  const QString key = server + QLatin1Char('/') + QString::fromLocal8Bit(argv[4]);
  if (!harness->bConnected || !harness->TreeView1->node(key)) {
    std::fprintf(stderr, "not connected, or no node %s\n", qPrintable(key));
    return 1;
  }
  harness->TreeView1->select(harness->TreeView1->node(key));
  harness.boxes.answer({toolkit::MsgAnswer::Yes});  // replaces the last round's copy
  QElapsedTimer clock;
  clock.start();
  const StallMeter stalls;
  harness->cmdGet_Click();
  std::printf("get_ms=%.2f stall_ms=%.2f boxes=%zu\n", clock.nsecsElapsed() / 1e6,
              stalls.worstMilliseconds(), harness.boxes.shown.size());
  return harness.boxes.shown.size() <= 1 ? 0 : 1;
}
