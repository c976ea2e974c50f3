// Running a batch while the window waits: its progress dialog, its conflict questions, and its
// summary with the offer to try again.
#include "transfer/batch_wait.h"

#include <QEventLoop>
#include <QTimer>

#include "platform/inet/limits.h"
#include "progress/input_blocker.h"
#include "transfer/batch_progress_dialog.h"
#include "transfer/batch_report.h"
#include "transfer/conflict_dialog.h"

namespace transfer {

BatchWait::BatchWait(inet::WinInet& library, toolkit::MsgBoxFunction msgBox)
    : batch_(library), msgBox_(std::move(msgBox)) {
  // The handler reads owner_ and onDialogShown when a question comes, not now. It holds `this`, so
  // the object has to stay where it was built.
  batch_.setConflictAsker([this](const ConflictQuestion& question) {
    return ConflictDialog::ask(owner_, question, onDialogShown);
  });
}

BatchChanges BatchWait::run(BatchRequest request, const ConnectionFacts& facts) {
  BatchChanges changes;
  // Each turn is a whole batch. Folders changed in earlier turns stay in `changes`, so a cancelled
  // retry still reports what the first turn altered.
  for (;;) {
    const BatchSummary summary = runOnce(std::move(request), facts);
    changes.remoteFolders.insert(summary.changedRemoteFolders.begin(),
                                 summary.changedRemoteFolders.end());
    changes.localFolders.insert(summary.changedLocalFolders.begin(),
                                summary.changedLocalFolders.end());
    if (summary.cancelled) return changes;
    const QString report = batchReportText(summary);
    if (report.isEmpty()) return changes;
    if (!offersRetry(summary)) {
      msgBox_(report, toolkit::MsgButtons::Ok);
      return changes;
    }
    if (msgBox_(report, toolkit::MsgButtons::YesNo) != toolkit::MsgAnswer::Yes) return changes;
    // Refills what the move at the top of the loop emptied, with the failed sources alone.
    request = summary.retryRequest;
  }
}

BatchSummary BatchWait::runOnce(BatchRequest request, const ConnectionFacts& facts) {
  const progress::InputBlocker blocker(owner_);
  BatchProgressDialog dialog(
      owner_, request.direction, [this] { batch_.cancel(); }, limits::kProgressShowAfterMs);
  QEventLoop loop;
  bool ended = false;
  // Connected before start(), so an early end isn't missed: quit() does nothing to a loop that
  // isn't running yet, and `ended` then keeps exec() from waiting for a signal already spent.
  const QMetaObject::Connection whenEnded = QObject::connect(&batch_, &Batch::finished, &loop, [&] {
    ended = true;
    loop.quit();
  });
  bool announced = false;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
    if (!dialog.isVisible()) return;
    dialog.refresh(batch_.progress());
    if (!announced && onDialogShown) {
      announced = true;
      onDialogShown(dialog);
    }
  });
  const bool started = batch_.start(std::move(request), facts, settings_);
  if (started) {
    tick.start(limits::kProgressRefreshMs);
    if (!ended) loop.exec();
  }
  QObject::disconnect(whenEnded);
  // A batch that didn't start gives a blank summary, whose report is empty, so run() returns
  // without a box.
  return started ? batch_.summary() : BatchSummary();
}

}  // namespace transfer
