// Get: copies the remote file of the selected node into the file list's folder.
#include "platform/text/escaped_utf8.h"
#include "session/subsystem.h"
#include "transfer/subsystem.h"
#include "window/fmPellomar.h"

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
  if (TreeView1->selectedItems().size() > 1) {
    transfer_->batches.getSelected();
    return;
  }
  const QString text = node.text();
  const bool folder = isFolder(node.kind());
  const qsizetype slash = text.lastIndexOf(QLatin1Char('/')) + 1;
  const QString folderPart = text.left(slash);
  const QString entryName = text.mid(slash);
  const QString localFolder = File1->path();
  if (!transfer_->checks.mayGet(text, entryName, localFolder)) return;
  // Fetching anyway would take a same-named file from whatever folder is current.
  if (!ChangeRemoteDir(folderPart)) return;
  // Goes on from what an earlier Get of the same file kept, if the user wants.
  const std::optional<bool> copied = transfer_->resume.download(
      hConnect, toAnsi(entryName), toAnsi(localFolder + QLatin1Char('/') + entryName),
      node.details(), dwTransferType);
  if (!copied) return;
  const inet::DWORD error = inet_.GetLastError();
  File1->refresh();
  if (*copied) return;
  // A server refuses RETR of a folder; the user learns the way that fetches one.
  if (folder && error == inet::ERROR_INTERNET_EXTENDED_ERROR) {
    session_->errorReport.adviseNext(
        QStringLiteral("This is a folder. To fetch it whole, use Download in its context menu."));
  }
  ErrorOut(error, QStringLiteral("FtpGetFile"));
}
