// Before a Put: the file it would replace on the server, from the tree or a fresh listing.
#include "transfer/remote_replace.h"

#include "platform/inet/wininet_helpers.h"
#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"
#include "remote/file_details.h"
#include "session/window_routines.h"

namespace transfer {

namespace {

bool isFileEntry(const inet::WIN32_FIND_DATA& entry) {
  return (entry.dwFileAttributes & inet::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

QString questionFor(const QString& fileName, const QString& details) {
  const QString name = quotedName(fileName);
  if (details.isEmpty()) return QStringLiteral("Replace %1 on the server?").arg(name);
  return QStringLiteral("Replace %1 on the server (%2)?").arg(name, details);
}

ReplaceCheck found(const QString& name, bool isFile, const QString& details) {
  return {true, isFile ? questionFor(name, details) : QString(), false};
}

// The check for `name` among the children of a folder node that has been listed.
ReplaceCheck fromNodes(const toolkit::TreeNode& folder, const QString& name) {
  for (toolkit::TreeNode child = folder.child(); child; child = child.next()) {
    // A link may lead to a file, which a Put of that name replaces too.
    if (child.text() == folder.text() + QLatin1Char('/') + name) {
      const toolkit::NodeDetails details = child.details();
      return found(name, !isFolder(child.kind()),
                   details.size >= 0 ? remote::describeFile(details) : QString());
    }
  }
  return {true, {}, true};
}

struct ListingLookup {
  inet::DWORD error = inet::ERROR_NO_MORE_FILES;  // how the listing ended
  ReplaceCheck check;
};

// Looks for `name`, byte for byte, among the entries of an open listing. The further entries
// come from memory, so this runs off the window's thread.
ListingLookup fromListing(inet::FolderEntries& entries, const QString& name) {
  const std::optional<inet::WIN32_FIND_DATA> entry = entries.find(toAnsi(name));
  if (!entry) return {entries.end(), {true, {}, entries.end() == inet::ERROR_NO_MORE_FILES}};
  return {inet::ERROR_NO_MORE_FILES,
          found(name, isFileEntry(*entry), remote::describeFile(remote::detailsOf(*entry)))};
}

}  // namespace

ReplaceCheck RemoteReplace::check(const toolkit::TreeNode& folder, const QString& fileName) {
  if (showsEntries(folder.kind())) return fromNodes(folder, fileName);
  return checkListing(folder.text(), fileName);
}

ReplaceCheck RemoteReplace::checkListing(const QString& folder, const QString& fileName) {
  if (!window_.ChangeRemoteDir(folder)) return {false, {}};
  progress::WorkerWinInet& inet = window_.networkWorker;
  inet::FolderEntries entries(inet, window_.hConnect);
  if (!entries.opened()) {
    if (entries.complete()) return {true, {}, true};
    window_.ErrorOut(entries.end(), QStringLiteral("FtpFindFirstFile"));
    return {false, {}};
  }
  ListingLookup lookup;
  inet.runOffWindow(QStringLiteral("Reading %1").arg(folder),
                    [&] { lookup = fromListing(entries, fileName); });
  entries.close();
  if (lookup.error == inet::ERROR_NO_MORE_FILES) return lookup.check;
  window_.ErrorOut(lookup.error, QStringLiteral("InternetFindNextFile"));
  return {false, {}};
}

}  // namespace transfer
