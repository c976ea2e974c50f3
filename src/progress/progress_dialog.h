// The dialog a long library call shows: what is going on, how far it is, and Cancel.
#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>
#include <functional>

#include "platform/inet/wininet.h"

class QProgressBar;

namespace progress {

// What the progress line counts.
// Items: the monitor's items done of its items in all, for work made of many calls.
enum class Measure { Nothing, Bytes, Entries, Items };

// Made when a call starts, it shows itself once the call has taken `showAfterMs` even when no
// progress comes (a stalled server). Cancel, Escape and closing the dialog all cancel the call,
// and the dialog stays, saying so, until the call has ended.
class ProgressDialog : public QProgressDialog {
  Q_OBJECT

 public:
  ProgressDialog(QWidget* owner, const QString& text, Measure measure, inet::CallMonitor& monitor,
                 int showAfterMs);

  // Reads the monitor again; called a few times a second once the dialog shows.
  void refresh();
  // What is going on, and how far it is.
  QString description() const { return text_; }
  QString detail() const { return detail_; }

 private:
  void cancelCall();
  void setDetail(const QString& detail);
  void showItems();
  QString bytesLine(qint64 done, qint64 total, double seconds) const;

  inet::CallMonitor& monitor_;
  Measure measure_;
  QString text_;
  QString detail_;
  QProgressBar* bar_;
  QElapsedTimer clock_;
  qint64 kept_ = 0;  // the most bytes a resumed transfer found done before it began
};

// Makes `dialog` one that waits for work: titled, busy until told how far the work is, shown
// once the work has taken `showAfterMs`, and kept up by every way of cancelling, which call
// `onCancel`. Returns its bar.
QProgressBar* prepareWaitDialog(QProgressDialog& dialog, const std::function<void()>& onCancel,
                                int showAfterMs);

// "45 s", "3 min 5 s", "2 h 10 min".
QString durationText(qint64 seconds);

// ", 12 s left" for `remaining` bytes at `bytesPerSecond` (above 0). Whole seconds rounded up:
// "0 s" only once nothing is left.
QString timeLeftText(qint64 remaining, double bytesPerSecond);

}  // namespace progress
