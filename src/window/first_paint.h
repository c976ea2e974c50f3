// Ending the program once a window has painted its first frame, for start-up timing.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

// With VANTREO_EXIT_AFTER_SHOW set, ends the event loop after `window`'s first paint. The
// program and the bare window that bench/run.sh measures it against share it, so both are
// timed to the same point.
class QuitAfterFirstPaint : public QObject {
 public:
  explicit QuitAfterFirstPaint(QWidget& window) {
    if (qEnvironmentVariableIsSet("VANTREO_EXIT_AFTER_SHOW")) window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return false;
  }
};
