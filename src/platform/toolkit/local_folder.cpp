// Local folders read by their bytes. Qt's own folder listing skips names it can't decode, so a
// file whose name came byte for byte from a server would be on disk but out of reach.
#include "platform/toolkit/local_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/text/escaped_utf8.h"

namespace toolkit {

namespace {

namespace fs = std::filesystem;

bool ofKind(const fs::directory_entry& entry, EntryKind kind) {
  std::error_code error;
  // Both follow links; a link that leads nowhere is neither.
  return kind == EntryKind::Files ? entry.is_regular_file(error) : entry.is_directory(error);
}

bool byName(const QString& a, const QString& b) {
  const int folded = a.compare(b, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

std::optional<QStringList> readLocalFolder(const QString& path, EntryKind kind) {
  std::error_code error;
  fs::directory_iterator entries(fs::path(toAnsi(path)), error);
  if (error) return std::nullopt;
  QStringList names;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().native();
    if (name.starts_with('.') || !ofKind(entry, kind)) continue;
    names.append(fromAnsi(name));
  }
  std::sort(names.begin(), names.end(), byName);
  return names;
}

bool isLocalFile(const QString& path) {
  struct stat info {};
  return ::stat(toAnsi(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<LocalEntry> localEntry(const QString& path) {
  const std::string bytes = toAnsi(path);
  struct stat info {};
  if (::stat(bytes.c_str(), &info) != 0) {
    if (::lstat(bytes.c_str(), &info) != 0) return std::nullopt;
    return LocalEntry{};
  }
  return LocalEntry{S_ISDIR(info.st_mode), static_cast<qint64>(info.st_size),
                    QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec)};
}

}  // namespace toolkit
