// Small files of the user's own, such as the trusted servers' lists: read whole, written whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace settings {

// The bytes of the regular file at `path`: empty when there is none, nullopt when it can't be
// read or holds more than `maxBytes` (then it is no file of ours to act on).
std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes);

// Replaces the file at `path` whole and atomically, readable and writable by its owner alone;
// false when it can't be written, and then the old file stays.
bool writePrivateFile(const QString& path, const QByteArray& bytes);

}  // namespace settings
