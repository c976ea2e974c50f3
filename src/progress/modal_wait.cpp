// The window's thread waiting for work done elsewhere, behind a progress dialog.
#include "progress/modal_wait.h"

#include <QEventLoop>
#include <QTimer>

#include "platform/inet/limits.h"
#include "progress/input_blocker.h"

namespace progress {

void waitBehindDialog(QWidget* owner, QDialog& dialog, const std::function<bool()>& done,
                      const std::function<void()>& refresh, const std::function<void()>& shown) {
  const InputBlocker blocker(owner);
  bool announced = false;
  QTimer tick;  // its events wake the loop to refresh the dialog
  QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
    if (done() || !dialog.isVisible()) return;
    refresh();
    if (!announced && shown) shown();
    announced = true;
  });
  tick.start(limits::kProgressRefreshMs);
  // Not exec(): the work's end may come from another thread as a flag, with only an event to
  // wake the loop, and a quit() sent before exec() began would be lost.
  QEventLoop loop;
  while (!done()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace progress
