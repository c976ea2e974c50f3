// How the program words a file's size and date, and reading them from a listing's record.
#include "remote/file_details.h"

#include "platform/inet/wininet_helpers.h"
#include "platform/text/shown_text.h"

namespace remote {

namespace {

// Turns a listing record's size and last-write time into node details or a date, and words them
// for display. A missing time is kNoDate among node details and an invalid QDateTime elsewhere,
// and the functions here map one onto the other. Local time enters only when the text is made.
constexpr qint64 kNoDate = toolkit::NodeDetails::kNoDate;

qint64 secondsSince1970(const inet::FILETIME& time) {
  return inet::secondsOf(time).value_or(kNoDate);
}

}  // namespace

QString describeFile(qint64 size, const QDateTime& modified) {
  if (!modified.isValid()) return sizeText(size);
  return sizeText(size) + QStringLiteral(", ") +
         modified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString describeFile(const toolkit::NodeDetails& details) {
  // kNoDate must not reach fromSecsSinceEpoch, which would make a date of it that is then shown as
  // real.
  const QDateTime modified = details.modified == kNoDate
                                 ? QDateTime()
                                 : QDateTime::fromSecsSinceEpoch(details.modified, Qt::UTC);
  return describeFile(details.size, modified);
}

QString fileToolTip(const QString& name, const toolkit::NodeDetails& details) {
  return shownName(name) + QLatin1Char('\n') + describeFile(details);
}

toolkit::NodeDetails detailsOf(const inet::WIN32_FIND_DATA& record) {
  // Tests the bit rather than equality, so an entry with further attributes still counts as a
  // folder.
  if (record.dwFileAttributes & inet::FILE_ATTRIBUTE_DIRECTORY) return {};
  return {static_cast<qint64>(inet::sizeOf(record)), secondsSince1970(record.ftLastWriteTime)};
}

QDateTime listedDate(const inet::WIN32_FIND_DATA& record) {
  const qint64 seconds = secondsSince1970(record.ftLastWriteTime);
  return seconds == kNoDate ? QDateTime() : QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

}  // namespace remote
