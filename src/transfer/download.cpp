// Get: copies the remote file of the selected node into the file list's folder.
#include <unistd.h>

#include "platform/text/escaped_utf8.h"
#include "platform/toolkit/local_folder.h"
#include "remote/file_details.h"
#include "remote/remote_path.h"
#include "remote/tree_images.h"
#include "window/fmPellomar.h"

namespace {

// A name that would leave the local folder, or name the folder itself, can't be saved.
bool isSavableName(const QString& name) {
  return !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
         name != QLatin1String("..");
}

}  // namespace

// A download replaces the local file whole, so the user decides whether that file may go. A
// folder of that name is left for the download itself to refuse.
bool fmPellomar::confirmReplace(const QString& localFile) {
  const std::optional<toolkit::LocalEntry> existing = toolkit::localEntry(localFile);
  if (!existing || existing->isFolder) return true;
  const QString name = localFile.mid(localFile.lastIndexOf(QLatin1Char('/')) + 1);
  const QString question = QStringLiteral("Replace the existing %1 (%2)?")
                               .arg(withReplacementMarks(name),
                                    remote::describeFile(existing->size, existing->modified));
  return MsgBox(question, toolkit::MsgButtons::YesNo) == toolkit::MsgAnswer::Yes;
}

void fmPellomar::cmdGet_Click() {
  const toolkit::TreeNode node = TreeView1->selectedItem();
  if (!bConnected) {
    MsgBox(QStringLiteral("Not in session"));
    return;
  }
  if (!node) {
    MsgBox(QStringLiteral("Please select the item to GET!"));
    return;
  }
  const QString text = node.text();
  const bool folder = node.image() == treeImage::kClosed || node.image() == treeImage::kOpen;
  const qsizetype slash = text.lastIndexOf(QLatin1Char('/')) + 1;
  const QString folderPart = text.left(slash);
  const QString entryName = text.mid(slash);
  if (!isSavableName(entryName)) {
    MsgBox(
        QStringLiteral("\"%1\" can't be saved under its name in the local folder.").arg(entryName));
    return;
  }
  if (remote::holdsControlCharacter(text)) {
    MsgBox(QStringLiteral("\"%1\" can't be transferred: its name holds a line end or another "
                          "control character.")
               .arg(remote::readableName(entryName)));
    return;
  }
  const QString localFolder = File1->path();
  const long longestName = ::pathconf(toAnsi(localFolder).c_str(), _PC_NAME_MAX);
  if (longestName > 0 && toAnsi(entryName).size() > static_cast<std::size_t>(longestName)) {
    MsgBox(QStringLiteral("\"%1\" is too long a name for the local folder's file system.")
               .arg(remote::readableName(entryName)));
    return;
  }
  if (!confirmReplace(localFolder + QLatin1Char('/') + entryName)) return;
  // Fetching anyway would take a same-named file from whatever folder is current.
  if (!ChangeRemoteDir(folderPart)) return;
  const bool copied = inet_.FtpGetFileA(hConnect, toAnsi(entryName),
                                        toAnsi(localFolder + QLatin1Char('/') + entryName), false,
                                        inet::FILE_FLAG_WRITE_THROUGH, dwTransferType, 0);
  const inet::DWORD error = inet_.GetLastError();
  File1->refresh();
  if (copied) return;
  // A folder's RETR is refused as it always was; the user learns what to do instead.
  const bool refusedFolder = folder && error == inet::ERROR_INTERNET_EXTENDED_ERROR;
  ErrorOut(error, QStringLiteral("FtpGetFile"),
           refusedFolder ? QStringLiteral("This is a folder. To fetch it whole, use Download in "
                                          "its context menu.")
                         : QString());
}
