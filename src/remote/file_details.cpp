// How the program words a file's size and date, and reading them from a listing's record.
#include "remote/file_details.h"

#include "platform/text/shown_text.h"

namespace remote {

namespace {

// FILETIME counts 100 ns steps from 1601; 0 means the listing gave no date.
constexpr qint64 kTicksPerSecond = 10'000'000;
constexpr qint64 kSecondsFrom1601To1970 = 11'644'473'600;
constexpr qint64 kNoDate = toolkit::NodeDetails::kNoDate;

qint64 secondsSince1970(const inet::FILETIME& time) {
  const quint64 ticks = (quint64{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  if (ticks == 0) return kNoDate;
  return static_cast<qint64>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

}  // namespace

QString describeFile(qint64 size, const QDateTime& modified) {
  if (!modified.isValid()) return sizeText(size);
  return sizeText(size) + QStringLiteral(", ") +
         modified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString describeFile(const toolkit::NodeDetails& details) {
  const QDateTime modified = details.modified == kNoDate
                                 ? QDateTime()
                                 : QDateTime::fromSecsSinceEpoch(details.modified, Qt::UTC);
  return describeFile(details.size, modified);
}

toolkit::NodeDetails detailsOf(const inet::WIN32_FIND_DATA& record) {
  if (record.dwFileAttributes & inet::FILE_ATTRIBUTE_DIRECTORY) return {};
  const qint64 size =
      static_cast<qint64>((quint64{record.nFileSizeHigh} << 32) | record.nFileSizeLow);
  return {size, secondsSince1970(record.ftLastWriteTime)};
}

QDateTime listedDate(const inet::WIN32_FIND_DATA& record) {
  const qint64 seconds = secondsSince1970(record.ftLastWriteTime);
  return seconds == kNoDate ? QDateTime() : QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

}  // namespace remote
