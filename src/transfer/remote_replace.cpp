// Before a Put: the file it would replace on the server, from the tree or a fresh listing.
#include "transfer/remote_replace.h"

#include <cstring>

#include "remote/file_details.h"
#include "remote/tree_images.h"
#include "session/ansi.h"

namespace transfer {

namespace {

// A link may lead to a file, which a Put of that name replaces too.
bool isFileNode(const QString& image) {
  return image == treeImage::kLeaf || image == treeImage::kLink;
}

bool isFileEntry(const inet::WIN32_FIND_DATA& entry) {
  return (entry.dwFileAttributes & inet::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<QString> shownFileDetails(const toolkit::TreeNode& folder, const QString& name) {
  for (toolkit::TreeNode child = folder.child(); child; child = child.next()) {
    if (child.text() == folder.text() + QLatin1Char('/') + name && isFileNode(child.image())) {
      return child.toolTip();
    }
  }
  return std::nullopt;
}

ServerLookup findListedFile(inet::WinInet& inet, inet::HINTERNET connection, const QString& name) {
  const std::string wanted = toAnsi(name);
  ServerLookup lookup;
  inet::WIN32_FIND_DATA entry;
  const inet::HINTERNET find = inet.FtpFindFirstFileA(connection, "*.*", &entry, 0, 0);
  if (find == 0) {
    const inet::DWORD error = inet.GetLastError();
    lookup.error = error == inet::ERROR_NO_MORE_FILES ? inet::ERROR_SUCCESS : error;
    return lookup;
  }
  bool more = true;
  while (more) {
    const std::string listed = entry.fullName.empty() ? entry.cFileName : entry.fullName;
    if (listed == wanted && isFileEntry(entry)) {
      lookup.details = remote::describeFile(remote::detailsOf(entry));
      break;
    }
    entry = inet::WIN32_FIND_DATA{};
    more = inet.InternetFindNextFileA(find, &entry);
  }
  const inet::DWORD error = more ? inet::ERROR_NO_MORE_FILES : inet.GetLastError();
  if (error != inet::ERROR_NO_MORE_FILES) lookup.error = error;
  inet.InternetCloseHandle(find);
  return lookup;
}

QString replaceOnServerQuestion(const QString& name, const QString& details) {
  if (details.isEmpty()) return QStringLiteral("Replace %1 on the server?").arg(name);
  return QStringLiteral("Replace %1 on the server (%2)?").arg(name, details);
}

}  // namespace transfer
