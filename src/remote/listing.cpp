// Reading a directory's entries into the listing, and the listing's nodes for the tree.
#include "remote/listing.h"

#include "platform/text/escaped_utf8.h"
#include "remote/file_details.h"

namespace remote {

namespace {

toolkit::NodeKind kindOf(inet::DWORD attributes) {
  if (attributes == inet::FILE_ATTRIBUTE_DIRECTORY) return toolkit::NodeKind::Folder;
  if (attributes & inet::FILE_ATTRIBUTE_REPARSE_POINT) return toolkit::NodeKind::Link;
  return toolkit::NodeKind::File;
}

}  // namespace

void Listing::read(inet::FolderEntries& entries, QStringList& names, QList<qint32>& attributes) {
  QStringList readNames;
  QList<qint32> readAttributes;
  QList<toolkit::NodeDetails> details;
  entries.forEach([&](const inet::WIN32_FIND_DATA& entry) {
    readAttributes.append(static_cast<qint32>(entry.dwFileAttributes));
    // The whole name: cFileName is cut at MAX_PATH and at a NUL inside the name.
    readNames.append(fromAnsi(inet::nameOf(entry)));
    details.append(detailsOf(entry));
    return true;
  });
  names = std::move(readNames);
  attributes = std::move(readAttributes);
  details_ = std::move(details);
}

toolkit::PreparedChildren Listing::nodes(const QStringList& names,
                                         const QList<qint32>& attributes) const {
  toolkit::PreparedChildren children(names, details_);
  for (const qint32 attribute : attributes)
    children.add(kindOf(static_cast<inet::DWORD>(attribute)));
  return children;
}

}  // namespace remote
