// A node's listed details in the properties dialog, and its permissions changed on the server.
#include "remote/properties.h"

#include "platform/text/escaped_utf8.h"
#include "remote/file_details.h"
#include "remote/folders.h"
#include "remote/remote_path.h"
#include "session/window_routines.h"

namespace remote {

namespace {

QString listedName(const inet::WIN32_FIND_DATA& record) {
  return record.fullName.empty() ? fromAnsi(record.cFileName) : fromAnsi(record.fullName);
}

ListedFacts factsOf(const inet::WIN32_FIND_DATA& record) {
  ListedFacts facts;
  facts.name = listedName(record);
  facts.folder = record.dwFileAttributes == inet::FILE_ATTRIBUTE_DIRECTORY;
  if (!facts.folder) facts.size = detailsOf(record).size;
  facts.modified = listedDate(record);
  facts.owner = fromAnsi(record.owner);
  facts.group = fromAnsi(record.group);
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
  inet::WIN32_FIND_DATA record;
  const inet::HINTERNET find = inet.FtpFindFirstFileA(window_.hConnect, "*.*", &record, 0, 0);
  const inet::DWORD error = inet.GetLastError();
  std::optional<ListedFacts> found;
  if (find == 0 && error != inet::ERROR_NO_MORE_FILES) {
    window_.ErrorOut(error, QStringLiteral("FtpFindFirstFile"));
    return std::nullopt;
  }
  if (find != 0) {
    window_.networkWorker.runOffWindow(QStringLiteral("Reading %1").arg(folder), [&] {
      do {
        if (listedName(record) == name) {
          found = factsOf(record);
          return;
        }
        record = inet::WIN32_FIND_DATA{};
      } while (inet.InternetFindNextFileA(find, &record));
    });
    inet.InternetCloseHandle(find);
  }
  if (!found) {
    msgBox_(QStringLiteral("%1 is no longer listed in its folder.")
                .arg(withReplacementMarks(readableName(name))),
            toolkit::MsgButtons::Ok);
  }
  return found;
}

void Properties::apply(const QString& key, int mode) {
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
  if (!window_.bConnected && dialog_) dialog_->close();
}

}  // namespace remote
