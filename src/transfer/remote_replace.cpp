// Before a Put: the file it would replace on the server, from the tree or a fresh listing.
#include "transfer/remote_replace.h"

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

ServerLookup findInListing(inet::WinInet& inet, inet::HINTERNET find, inet::WIN32_FIND_DATA first,
                           const QString& name) {
  const std::string wanted = toAnsi(name);
  ServerLookup lookup;
  inet::WIN32_FIND_DATA entry = std::move(first);
  for (;;) {
    const std::string listed = entry.fullName.empty() ? entry.cFileName : entry.fullName;
    if (listed == wanted && isFileEntry(entry)) {
      lookup.details = remote::describeFile(remote::detailsOf(entry));
      return lookup;
    }
    entry = inet::WIN32_FIND_DATA{};
    if (!inet.InternetFindNextFileA(find, &entry)) break;
  }
  const inet::DWORD error = inet.GetLastError();
  if (error != inet::ERROR_NO_MORE_FILES) lookup.error = error;
  return lookup;
}

QString replaceOnServerQuestion(const QString& name, const QString& details) {
  if (details.isEmpty()) return QStringLiteral("Replace %1 on the server?").arg(name);
  return QStringLiteral("Replace %1 on the server (%2)?").arg(name, details);
}

}  // namespace transfer
