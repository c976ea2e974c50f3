// How the program words a file's size and date, and reading them from a listing's record.
#pragma once

#include <QDateTime>
#include <QString>

#include "platform/inet/wininet.h"
#include "platform/toolkit/tree_view.h"

namespace remote {

// "512 bytes, 2026-12-16 11:20" or "3.4 MiB, ..." in local time; the size alone when the date
// is unknown (an invalid date).
QString describeFile(qint64 size, const QDateTime& modified);
QString describeFile(const toolkit::NodeDetails& details);
// A listed file's tooltip: its name on the first line, as the tree may show only the end of
// its path, then its size and date.
QString fileToolTip(const QString& name, const toolkit::NodeDetails& details);

// A listed file's size and date; folders and links to folders have nothing to tell.
toolkit::NodeDetails detailsOf(const inet::WIN32_FIND_DATA& record);
// The date listed for any entry, folders too; invalid where the listing gave none.
QDateTime listedDate(const inet::WIN32_FIND_DATA& record);

}  // namespace remote
