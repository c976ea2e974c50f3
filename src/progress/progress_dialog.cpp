// The dialog a long library call shows: what is going on, how far it is, and Cancel.
#include "progress/progress_dialog.h"

#include <QLocale>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

#include "platform/text/shown_text.h"

namespace progress {

QString durationText(qint64 seconds) {
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
  return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString timeLeftText(qint64 remaining, double bytesPerSecond) {
  const auto seconds =
      static_cast<qint64>(std::ceil(static_cast<double>(remaining) / bytesPerSecond));
  return QStringLiteral(", %1 left").arg(durationText(seconds));
}

ProgressDialog::ProgressDialog(QWidget* owner, const QString& text, Measure measure,
                               inet::CallMonitor& monitor, int showAfterMs)
    : QProgressDialog(owner), monitor_(monitor), measure_(measure), text_(text) {
  bar_ = prepareWaitDialog(
      *this, [this] { cancelCall(); }, showAfterMs);
  bar_->setVisible(measure != Measure::Nothing);
  clock_.start();
  setDetail(QString());
}

QProgressBar* prepareWaitDialog(QProgressDialog& dialog, const std::function<void()>& onCancel,
                                int showAfterMs) {
  dialog.setWindowTitle(QStringLiteral("Vantreo"));
  // Not modal: Qt would then hold back the desktop's close request for the window, which must
  // cancel the work. The window's input is blocked while the work runs instead.
  auto* bar = new QProgressBar(&dialog);
  bar->setTextVisible(false);
  dialog.setBar(bar);
  dialog.setRange(0, 0);  // busy until a total is known
  // Reaching the total must not hide the dialog: the work has not ended until it returns.
  dialog.setAutoReset(false);
  dialog.setAutoClose(false);
  // The default Cancel hides the dialog; ours keeps it until the work has ended. Escape and the
  // close button also reject the dialog: both cancel.
  QObject::disconnect(&dialog, &QProgressDialog::canceled, &dialog, nullptr);
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, onCancel);
  QObject::connect(&dialog, &QDialog::rejected, &dialog, onCancel);
  dialog.setMinimumWidth(360);
  dialog.setMinimumDuration(showAfterMs);
  dialog.setValue(0);  // starts the clock that shows the dialog, progress or not
  return bar;
}

void ProgressDialog::setDetail(const QString& detail) {
  detail_ = detail;
  setLabelText(detail_.isEmpty() ? text_ : text_ + QLatin1Char('\n') + detail_);
}

void ProgressDialog::cancelCall() {
  monitor_.cancelled = true;
  setDetail(QStringLiteral("Cancelling..."));
  show();  // a rejected dialog hides itself; it stays until the call has ended
}

void ProgressDialog::refresh() {
  if (monitor_.cancelled) return;
  if (const int retry = monitor_.retry; retry > 0) {
    setDetail(QStringLiteral("Connection lost, retrying (%1 of %2)")
                  .arg(retry)
                  .arg(inet::kTransferRetries));
    return;
  }
  const double seconds = clock_.elapsed() / 1000.0;
  if (measure_ == Measure::Entries) {
    setDetail(
        QStringLiteral("%1 entries read").arg(QLocale().toString(qint64{monitor_.entriesRead})));
    return;
  }
  if (measure_ == Measure::Items) {
    showItems();
    return;
  }
  if (measure_ != Measure::Bytes) return;
  // Read before the count, which includes it: the library sets it first and clears it last.
  kept_ = std::max<qint64>(kept_, monitor_.bytesBefore);
  const qint64 done = monitor_.bytesDone;
  const qint64 total = monitor_.bytesTotal;
  if (total > 0) {
    setRange(0, 1000);
    setValue(static_cast<int>(std::min<qint64>(1000, done * 1000 / total)));
  }
  setDetail(bytesLine(done, total, seconds));
}

void ProgressDialog::showItems() {
  const qint64 done = monitor_.itemsDone;
  const qint64 total = monitor_.itemsTotal;
  if (total <= 0) return;
  setRange(0, 1000);
  setValue(static_cast<int>(std::min<qint64>(1000, done * 1000 / total)));
  const QLocale locale;
  setDetail(QStringLiteral("%1 of %2 done").arg(locale.toString(done), locale.toString(total)));
}

QString ProgressDialog::bytesLine(qint64 done, qint64 total, double seconds) const {
  QString line = sizeText(done);
  if (total > 0) line += QStringLiteral(" of ") + sizeText(total);
  // Bytes a resumed transfer found kept were not moved in this time.
  const qint64 moved = done - kept_;
  if (seconds < 0.5 || moved <= 0) return line;
  const double rate = moved / seconds;
  line += QStringLiteral(", %1/s").arg(sizeText(static_cast<qint64>(rate)));
  if (total > done) line += timeLeftText(total - done, rate);
  return line;
}

}  // namespace progress
