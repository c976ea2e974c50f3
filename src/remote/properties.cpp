// A node's listed details in the properties dialog, and its permissions changed on the server.
#include "remote/properties.h"

#include "platform/inet/wininet_helpers.h"
#include "platform/text/escaped_utf8.h"
#include "remote/file_details.h"
#include "remote/folders.h"
#include "remote/remote_path.h"
#include "session/window_routines.h"

namespace remote {

namespace {

// Shows one tree node's entry as its folder lists it now, and sends edited permissions to the
// server. show has the parent folder listed again, factsOf turns the matching record into facts,
// and a new dialog presents them. The dialog's applyRequested signal leads to apply, which passes
// the accepted mode back through setMode. Dialog and node can both be gone by then, so dialog_ is
// a QPointer and the node is remembered by its path.
ListedFacts factsOf(const inet::WIN32_FIND_DATA& record) {
  ListedFacts facts;
  facts.name = fromAnsi(inet::nameOf(record));
  facts.folder = inet::isListedFolder(record);
  if (!facts.folder) facts.size = detailsOf(record).size;
  facts.modified = listedDate(record);
  facts.owner = fromAnsi(record.owner);
  facts.group = fromAnsi(record.group);
  // Keeps the nine permission bits and the three special ones: 0100644 would become 0644. Without
  // a listed mode the field stays at -1.
  if (record.unixMode != inet::kNoUnixMode) facts.mode = static_cast<int>(record.unixMode & 07777);
  return facts;
}

}  // namespace

void Properties::show(const toolkit::TreeNode& node) {
  if (!window_.bConnected || !node || !node.parent()) return;
  const QString key = node.text();
  const std::optional<ListedFacts> facts = listedFacts(node.parent().text(), nameOf(node));
  if (!facts) return;
  if (dialog_) dialog_->close();
  dialog_ = new PropertiesDialog(tree_.window(), *facts);
  QObject::connect(dialog_, &PropertiesDialog::applyRequested, dialog_,
                   [this, key](int mode) { apply(key, mode); });
  dialog_->open();
}

// Listed afresh rather than remembered: a folder of a million entries would keep every
// entry's owner and group for the one that is ever asked about.
std::optional<ListedFacts> Properties::listedFacts(const QString& folder, const QString& name) {
  if (!window_.ChangeRemoteDir(folder)) return std::nullopt;
  inet::WinInet& inet = window_.networkWorker;
  inet::FolderEntries entries(inet, window_.hConnect);
  // Not opened yet complete means an empty folder, which is no error: it passes on to the message
  // that the entry is no longer listed.
  if (!entries.opened() && !entries.complete()) {
    window_.ErrorOut(entries.end(), QStringLiteral("FtpFindFirstFile"));
    return std::nullopt;
  }
  std::optional<ListedFacts> found;
  if (entries.opened()) {
    window_.networkWorker.runOffWindow(QStringLiteral("Reading %1").arg(folder), [&] {
      if (const auto record = entries.find(toAnsi(name))) found = factsOf(*record);
    });
    entries.close();
  }
  if (!found) {
    msgBox_(QStringLiteral("%1 is no longer listed in its folder.")
                .arg(withReplacementMarks(readableName(name))),
            toolkit::MsgButtons::Ok);
  }
  return found;
}

void Properties::apply(const QString& key, int mode) {
  // The signal can come long after show, so the session and the node are checked again.
  if (!window_.bConnected || !tree_.node(key)) {
    if (dialog_) dialog_->close();
    return;
  }
  inet::WinInet& inet = window_.networkWorker;
  if (inet.FtpSetPermissionsA(window_.hConnect, toAnsi(folders_.serverDirectory(key)),
                              static_cast<inet::DWORD>(mode))) {
    if (dialog_) dialog_->setMode(mode);
    return;
  }
  window_.ErrorOut(inet.GetLastError(), QStringLiteral("FtpSetPermissions"));
  // Reporting the error can end the session, and then the dialog has nothing left to act on. After
  // a mere refusal it stays open with the user's edit.
  if (!window_.bConnected && dialog_) dialog_->close();
}

}  // namespace remote
