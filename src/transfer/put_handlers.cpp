// Put: copies the selected local file into the remote folder of the selected node, then
// rebuilds that node from a fresh listing.
#include "platform/text/escaped_utf8.h"
#include "transfer/remote_replace.h"
#include "transfer/subsystem.h"
#include "window/fmPellomar.h"

namespace {

// What a Put left on a server that takes uploads but refuses to delete; empty: nothing.
QString leftoverText(inet::WinInet& inet, inet::HINTERNET hConnect, const QString& fileName) {
  std::string temporary;
  if (!inet.FtpGetUploadLeftoverA(hConnect, &temporary)) return {};
  return QStringLiteral(
             "The upload of %1 left the temporary file %2 on the server: it could not "
             "be deleted.")
      .arg(withReplacementMarks(fileName),
           withReplacementMarks(fromAnsi(temporary).section(QLatin1Char('/'), -1)));
}

}  // namespace

void fmPellomar::cmdPut_Click() {
  toolkit::TreeNode node = TreeView1->selectedItem();
  if (!bConnected) return;
  if (!node || node.kind() == toolkit::NodeKind::File) {
    MsgBox(QStringLiteral("Please select a remote directory to PUT to!"));
    return;
  }
  if (File1->fileNames().size() > 1) {
    transfer_->batches.putSelected();
    return;
  }
  const QString fileName = File1->fileName();
  if (fileName.isEmpty()) {
    MsgBox(QStringLiteral("Please select a local file to put"));
    return;
  }
  // The node's own text maps to its folder below the login directory, the root included.
  const QString nodePath = node.text();
  const QString localFile = File1->path() + QLatin1Char('/') + fileName;
  if (!transfer_->checks.mayPut(nodePath, fileName, localFile)) return;
  const transfer::ReplaceCheck replace =
      transfer::RemoteReplace(session_->routines, *TreeView1).check(node, fileName);
  if (!replace.listed) return;
  if (!replace.question.isEmpty() &&
      MsgBox(replace.question, toolkit::MsgButtons::YesNoDefaultNo) != toolkit::MsgAnswer::Yes) {
    return;
  }
  // Storing anyway would write into whatever folder is current, over a file of that name.
  if (!ChangeRemoteDir(nodePath)) return;
  // A Put that breaks leaves its temporary file for the next one to go on from. A name the
  // folder doesn't hold has nothing to protect: the file goes straight to it, a rename saved.
  const inet::DWORD flags =
      dwTransferType | inet::FTP_FLAG_RESUME | (replace.isNew ? inet::FTP_FLAG_TARGET_IS_NEW : 0);
  const bool copied = inet_.FtpPutFileA(hConnect, toAnsi(localFile), toAnsi(fileName), flags, 0);
  const inet::DWORD error = inet_.GetLastError();
  const auto tellLeftover = [&] {
    const QString leftover = leftoverText(inet_, hConnect, fileName);
    if (!leftover.isEmpty()) MsgBox(leftover);
  };
  if (!copied) {
    ErrorOut(error, QStringLiteral("FtpPutFile"));
    // Other failures' reports name the file left behind; a cancel's says nothing of the server.
    if (error == inet::ERROR_INTERNET_OPERATION_CANCELLED) tellLeftover();
    return;
  }
  tellLeftover();
  RemoveChildNodes(node);
  if (node.kind() == toolkit::NodeKind::Folder) node.setKind(toolkit::NodeKind::OpenFolder);
  ListRemoteDir(nodePath);
  AddListingToTree(nodePath);
}
