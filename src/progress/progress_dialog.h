// The dialog a long library call shows: what is going on, how far it is, and Cancel.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include "platform/inet/wininet.h"

class QLabel;
class QProgressBar;

namespace progress {

// What the progress line counts.
enum class Measure { Nothing, Bytes, Entries };

class ProgressDialog : public QDialog {
  Q_OBJECT

 public:
  // Follows `monitor`; Cancel, Escape and closing the dialog all cancel the call.
  ProgressDialog(QWidget* owner, const QString& text, Measure measure, inet::CallMonitor& monitor);

  // Reads the monitor again; called a few times a second.
  void refresh();
  // What is going on, and how far it is.
  QString description() const;
  QString detail() const;

 private:
  void cancel();
  QString bytesLine(qint64 done, qint64 total, double seconds) const;

  inet::CallMonitor& monitor_;
  Measure measure_;
  QLabel* text_;
  QLabel* detail_;
  QProgressBar* bar_;
  QElapsedTimer clock_;
};

// "45 s", "3 min 5 s", "2 h 10 min".
QString durationText(qint64 seconds);

}  // namespace progress
