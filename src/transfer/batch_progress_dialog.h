// The dialog a batch shows while it runs: files and bytes done of all, rate, time left, the
// files in flight, and Cancel.
#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>
#include <functional>

#include "transfer/batch_engine.h"

namespace transfer {

// Made when a batch starts, it shows itself once the batch has taken `showAfterMs`. Cancel,
// Escape and closing the dialog all call `cancel`, and the dialog stays, saying so, until the
// batch has ended.
class BatchProgressDialog : public QProgressDialog {
  Q_OBJECT

 public:
  BatchProgressDialog(QWidget* owner, Direction direction, std::function<void()> cancel,
                      int showAfterMs);

  // Shows a snapshot of the batch's progress.
  void refresh(const BatchProgress& progress);
  // The lines below the heading, as shown.
  QString detail() const { return detail_; }
  bool cancelling() const { return cancelling_; }

 private:
  void cancelBatch();
  void setDetail(const QString& detail);

  QString heading_;
  QString detail_;
  std::function<void()> cancel_;
  bool cancelling_ = false;
};

// The lines for a snapshot: "3 of 10 files", "1.2 MiB of 5.0 MiB, 300 KiB/s, 12 s left", and
// the names of the files in flight.
QString batchProgressText(const BatchProgress& progress);

}  // namespace transfer
