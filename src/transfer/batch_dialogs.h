// Running a batch while the window waits: its progress dialog, its conflict questions, and its
// summary with the offer to try again.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <set>
#include <string>

#include "platform/toolkit/message_box.h"
#include "transfer/batch_engine.h"

namespace transfer {

// The folders a batch (and the tries after it) put files into: server folders in full, and
// local folders.
struct BatchChanges {
  std::set<std::string> remoteFolders;
  std::set<std::string> localFolders;
};

// The window's thread waits for the batch in an event loop of its own, behind its progress
// dialog, with the window's input held off as for a single library call; the window repaints
// meanwhile. A cancel the user asked for ends it without any box.
class BatchDialogs {
 public:
  // `library` is the FTP library itself, which the batch's connections use from their threads.
  BatchDialogs(inet::WinInet& library, toolkit::MsgBoxFunction msgBox);

  // The window the dialogs belong to and whose input is held off.
  void setOwner(QWidget* owner) { owner_ = owner; }
  // For the batches run from now on.
  void setSettings(const BatchSettings& settings) { settings_ = settings; }
  const BatchSettings& settings() const { return settings_; }
  // Runs the request to its end, and again for what failed as long as the user asks.
  BatchChanges run(BatchRequest request, const ConnectionFacts& facts);
  bool busy() const { return batch_.running(); }
  void cancel() { batch_.cancel(); }

  // Called with each dialog the batch shows (progress, conflict); for tests.
  std::function<void(QDialog&)> onDialogShown;

 private:
  // The summary; an empty one when the batch could not start.
  BatchSummary runOnce(BatchRequest request, const ConnectionFacts& facts);
  // The dialog or window on top, which a conflict question belongs to.
  QWidget* questionOwner();

  BatchEngine batch_;
  toolkit::MsgBoxFunction msgBox_;
  QPointer<QWidget> owner_;
  QPointer<QDialog> progress_;  // the running batch's
  BatchSettings settings_;
};

}  // namespace transfer
