// The dialog a batch shows while it runs.
#include "transfer/batch_progress_dialog.h"

#include <QLocale>
#include <algorithm>

#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"
#include "progress/progress_dialog.h"

namespace transfer {

namespace {

// Past these the line names how many more there are: the dialog keeps its size.
constexpr std::size_t kFilesNamed = 3;
constexpr int kNameShown = 60;
constexpr int kPermille = 1000;

// While the walk still runs, filesKnown can grow, so the line marks the total as provisional: "3
// of 10 files found so far".
QString batchFilesLine(const BatchProgress& progress) {
  const QLocale locale;
  const QString line = QStringLiteral("%1 of %2 files")
                           .arg(locale.toString(qint64{progress.filesDone}),
                                locale.toString(qint64{progress.filesKnown}));
  return progress.walkFinished ? line : line + QStringLiteral(" found so far");
}

QString batchBytesLine(const BatchProgress& progress) {
  // A total is named only once it can't grow and no size is missing; until then the line gives
  // just the bytes done.
  const bool whole = progress.bytesComplete && progress.walkFinished && progress.bytesKnown > 0;
  QString line = sizeText(progress.bytesDone);
  if (whole) line += QStringLiteral(" of ") + sizeText(progress.bytesKnown);
  const double rate = progress.bytesPerSecond;
  // Below one byte a second there is no rate worth showing, and a time left worked out from it
  // would be huge.
  if (rate < 1) return line;
  line += QStringLiteral(", %1/s").arg(sizeText(static_cast<qint64>(rate)));
  if (whole && progress.bytesKnown > progress.bytesDone)
    line += progress::timeLeftText(progress.bytesKnown - progress.bytesDone, rate);
  return line;
}

// Each file by its name alone, readable, cut short when long.
QString batchCurrentLine(const std::vector<std::string>& paths) {
  QStringList names;
  for (std::size_t i = 0; i < paths.size() && i < kFilesNamed; ++i) {
    // Section -1 is what follows the last slash: "/pub/a/b.txt" gives "b.txt".
    QString name = withReplacementMarks(fromAnsi(paths[i]).section(QLatin1Char('/'), -1));
    if (name.size() > kNameShown) name = name.left(kNameShown) + QChar(0x2026);
    names << name;
  }
  QString line = names.join(QStringLiteral(", "));
  // Five paths give three names and " and 2 more".
  if (paths.size() > kFilesNamed)
    line += QStringLiteral(" and %1 more").arg(paths.size() - kFilesNamed);
  return line;
}

}  // namespace

QString batchProgressText(const BatchProgress& progress) {
  QStringList lines{batchFilesLine(progress), batchBytesLine(progress)};
  if (!progress.currentFiles.empty()) lines << batchCurrentLine(progress.currentFiles);
  if (progress.retry > 0) {
    lines << QStringLiteral("Connection lost, retrying (%1 of %2)")
                 .arg(progress.retry)
                 .arg(inet::kTransferRetries);
  }
  return lines.join(QLatin1Char('\n'));
}

BatchProgressDialog::BatchProgressDialog(QWidget* owner, Direction direction,
                                         std::function<void()> cancel, int showAfterMs)
    : QProgressDialog(owner),
      heading_(direction == Direction::Download ? QStringLiteral("Downloading")
                                                : QStringLiteral("Uploading")),
      cancel_(std::move(cancel)) {
  progress::prepareWaitDialog(
      *this, [this] { cancelBatch(); }, showAfterMs);
  setDetail(QString());
}

void BatchProgressDialog::refresh(const BatchProgress& progress) {
  // A snapshot that comes after Cancel must not replace the "Cancelling..." line.
  if (cancelling_) return;
  // Until the total is final the bar's range stays as it was, since a growing total would make the
  // bar run backwards.
  if (progress.walkFinished && progress.bytesComplete && progress.bytesKnown > 0) {
    setRange(0, kPermille);
    // The bar takes an int, which large byte counts would overflow, so it counts thousandths: 300
    // of 1200 bytes gives 250. Multiplying comes first because the integer division alone would
    // give 0 until the end. The cap holds when more bytes arrive than the sizes promised.
    setValue(static_cast<int>(
        std::min<std::int64_t>(kPermille, progress.bytesDone * kPermille / progress.bytesKnown)));
  }
  setDetail(batchProgressText(progress));
}

// The flag lets cancel_ run for the first request only; a repeated Escape or close just shows the
// dialog again.
void BatchProgressDialog::cancelBatch() {
  if (!cancelling_) cancel_();
  cancelling_ = true;
  setDetail(QStringLiteral("Cancelling..."));
  show();  // a rejected dialog hides itself; it stays until the batch has ended
}

void BatchProgressDialog::setDetail(const QString& detail) {
  detail_ = detail;
  // With no detail yet, the heading stands alone, without an empty line below it.
  setLabelText(detail_.isEmpty() ? heading_ : heading_ + QLatin1Char('\n') + detail_);
}

}  // namespace transfer
