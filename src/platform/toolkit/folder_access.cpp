/*
 * Tests a folder by opening it and closing it again, so the answer holds only for that moment.
 */
#include "platform/toolkit/folder_access.h"

#include <dirent.h>

#include "platform/text/escaped_utf8.h"

namespace toolkit {

bool canReadFolder(const QString& path) {
  DIR* handle = ::opendir(toAnsi(path).c_str());
  if (handle == nullptr) return false;
  ::closedir(handle);
  return true;
}

}  // namespace toolkit
