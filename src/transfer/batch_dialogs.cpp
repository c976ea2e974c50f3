// Running a batch while the window waits: its progress dialog, its conflict questions, and its
// summary with the offer to try again.
#include "transfer/batch_dialogs.h"

#include "platform/inet/limits.h"
#include "progress/modal_wait.h"
#include "transfer/batch_progress_dialog.h"
#include "transfer/batch_report.h"
#include "transfer/conflict_dialog.h"

namespace transfer {

BatchDialogs::BatchDialogs(inet::WinInet& library, toolkit::MsgBoxFunction msgBox)
    : batch_(library), msgBox_(std::move(msgBox)) {
  batch_.setConflictAsker([this](const ConflictQuestion& question) {
    return ConflictDialog::ask(questionOwner(), question, onDialogShown);
  });
}

// The progress dialog shows before the question if it has not yet: shown later, it would open
// over the question and hide it.
QWidget* BatchDialogs::questionOwner() {
  if (!progress_) return owner_;
  if (!progress_->isVisible()) progress_->show();
  return progress_;
}

BatchChanges BatchDialogs::run(BatchRequest request, const ConnectionFacts& facts) {
  BatchChanges changes;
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
    request = summary.retryRequest;
  }
}

BatchSummary BatchDialogs::runOnce(BatchRequest request, const ConnectionFacts& facts) {
  BatchProgressDialog dialog(
      owner_, request.direction, [this] { batch_.cancel(); }, limits::kProgressShowAfterMs);
  progress_ = &dialog;
  bool ended = false;
  const QMetaObject::Connection whenEnded =
      QObject::connect(&batch_, &BatchEngine::finished, &dialog, [&] { ended = true; });
  const bool started = batch_.start(std::move(request), facts, settings_);
  if (started) {
    progress::waitBehindDialog(
        owner_, dialog, [&] { return ended; }, [&] { dialog.refresh(batch_.progress()); },
        [&] {
          if (onDialogShown) onDialogShown(dialog);
        });
  }
  QObject::disconnect(whenEnded);
  progress_ = nullptr;
  return started ? batch_.summary() : BatchSummary();
}

}  // namespace transfer
