#include "platform/toolkit/folder_access.h"

#include <dirent.h>

#include <QFile>

namespace toolkit {

bool canReadFolder(const QString& path) {
  DIR* handle = ::opendir(QFile::encodeName(path).constData());
  if (handle == nullptr) return false;
  ::closedir(handle);
  return true;
}

}  // namespace toolkit
