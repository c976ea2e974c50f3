// The dialog a long library call shows: what is going on, how far it is, and Cancel.
#include "progress/progress_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "remote/file_details.h"

namespace progress {

using remote::sizeText;

QString durationText(qint64 seconds) {
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
  return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

ProgressDialog::ProgressDialog(QWidget* owner, const QString& text, Measure measure,
                               inet::CallMonitor& monitor)
    : QDialog(owner), monitor_(monitor), measure_(measure) {
  setWindowTitle(QStringLiteral("Vantreo"));
  // Not modal: Qt would then hold back the desktop's close request for the window, which must
  // cancel the call. The window's input is blocked while the call runs instead.
  text_ = new QLabel(text, this);
  detail_ = new QLabel(this);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  bar_->setRange(0, 0);  // busy until a total is known
  bar_->setVisible(measure != Measure::Nothing);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &ProgressDialog::cancel);
  // Escape and the close button reject the dialog: both cancel.
  connect(this, &QDialog::rejected, this, &ProgressDialog::cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(bar_);
  layout->addWidget(detail_);
  layout->addWidget(buttons);
  setMinimumWidth(360);
  clock_.start();
  refresh();
}

QString ProgressDialog::description() const {
  return text_->text();
}

QString ProgressDialog::detail() const {
  return detail_->text();
}

void ProgressDialog::cancel() {
  monitor_.cancelled = true;
  detail_->setText(QStringLiteral("Cancelling..."));
  show();  // a rejected dialog hides itself; it stays until the call has ended
}

void ProgressDialog::refresh() {
  if (monitor_.cancelled) return;
  const double seconds = clock_.elapsed() / 1000.0;
  if (measure_ == Measure::Entries) {
    detail_->setText(
        QStringLiteral("%1 entries read").arg(QLocale().toString(qint64{monitor_.entriesRead})));
    return;
  }
  if (measure_ != Measure::Bytes) return;
  const qint64 done = monitor_.bytesDone;
  const qint64 total = monitor_.bytesTotal;
  if (total > 0) {
    bar_->setRange(0, 1000);
    bar_->setValue(static_cast<int>(std::min<qint64>(1000, done * 1000 / total)));
  }
  detail_->setText(bytesLine(done, total, seconds));
}

QString ProgressDialog::bytesLine(qint64 done, qint64 total, double seconds) const {
  QString line = sizeText(done);
  if (total > 0) line += QStringLiteral(" of ") + sizeText(total);
  if (seconds < 0.5 || done <= 0) return line;
  const double rate = done / seconds;
  line += QStringLiteral(", %1/s").arg(sizeText(static_cast<qint64>(rate)));
  if (total > done) {
    line +=
        QStringLiteral(", %1 left").arg(durationText(static_cast<qint64>((total - done) / rate)));
  }
  return line;
}

}  // namespace progress
