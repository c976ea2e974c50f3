// A local folder's entries by their names as bytes: names that are no UTF-8 are listed too.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace toolkit {

enum class EntryKind { Files, Folders };

// The visible entries of one kind (links count as what they lead to; hidden ones, and links
// that lead nowhere, are left out), sorted by name without regard to case. Names are lossless
// (platform/text/escaped_utf8.h): one that is no UTF-8 keeps its bytes as escapes, so it can be
// opened and put, and withReplacementMarks shows it. None when the folder can't be read.
std::optional<QStringList> readLocalFolder(const QString& path, EntryKind kind);

// Whether `path` (lossless) is a regular file, following links.
bool isLocalFile(const QString& path);

struct LocalEntry {
  bool isFolder = false;
  qint64 size = 0;
  QDateTime modified;  // invalid for a link that leads nowhere
};

// What is at `path` (lossless), following links; a link that leads nowhere is there too. None
// when nothing is.
std::optional<LocalEntry> localEntry(const QString& path);

}  // namespace toolkit
