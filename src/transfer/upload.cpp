// Put: copies the selected local file into the remote folder of the selected node, then
// rebuilds that node from a fresh listing.
#include "platform/toolkit/local_folder.h"
#include "remote/remote_path.h"
#include "remote/tree_images.h"
#include "session/ansi.h"
#include "transfer/remote_replace.h"
#include "window/fmPellomar.h"

namespace {

// What a Put left on a server that takes uploads but refuses to delete; empty: nothing.
QString leftoverText(inet::WinInet& inet, inet::HINTERNET hConnect, const QString& fileName) {
  std::string temporary;
  if (!inet.FtpGetUploadLeftoverA(hConnect, &temporary)) return {};
  return QStringLiteral(
             "The upload of %1 left the temporary file %2 on the server: it could not "
             "be deleted.")
      .arg(toolkit::readableLocalName(fileName),
           toolkit::readableLocalName(fromAnsi(temporary).section(QLatin1Char('/'), -1)));
}

}  // namespace

// A Put replaces the server's file whole, and it may be the only copy: the user decides. A
// folder that was listed tells at once; one never opened is listed first, after the change of
// directory that the Put makes anyway.
bool fmPellomar::confirmRemoteReplace(toolkit::TreeNode folder, const QString& fileName) {
  std::optional<QString> details;
  if (folder.image() == treeImage::kOpen || folder.image() == treeImage::kRoot) {
    details = transfer::shownFileDetails(folder, fileName);
  } else if (!listedFileDetails(folder.text(), fileName, details)) {
    return false;
  }
  if (!details) return true;
  return MsgBox(transfer::replaceOnServerQuestion(toolkit::readableLocalName(fileName), *details),
                toolkit::MsgButtons::YesNo) == toolkit::MsgAnswer::Yes;
}

// Reads the folder's listing for the file `fileName`; false when the listing failed (reported).
bool fmPellomar::listedFileDetails(const QString& folder, const QString& fileName,
                                   std::optional<QString>& details) {
  if (!ChangeRemoteDir(folder)) return false;
  inet::WIN32_FIND_DATA first;
  const inet::HINTERNET find = inet_.FtpFindFirstFileA(hConnect, "*.*", &first, 0, 0);
  inet::DWORD error = inet_.GetLastError();
  if (find != 0) {
    transfer::ServerLookup lookup;
    worker_.runOffWindow(QStringLiteral("Reading %1").arg(folder), [&] {
      lookup = transfer::findInListing(inet_, find, std::move(first), fileName);
    });
    inet_.InternetCloseHandle(find);
    details = lookup.details;
    error = lookup.error;
  }
  if (error == inet::ERROR_SUCCESS || error == inet::ERROR_NO_MORE_FILES) return true;
  ErrorOut(error, find != 0 ? QStringLiteral("InternetFindNextFile")
                            : QStringLiteral("FtpFindFirstFile"));
  return false;
}

void fmPellomar::cmdPut_Click() {
  toolkit::TreeNode node = TreeView1->selectedItem();
  if (!bConnected) return;
  if (!node || node.image() == treeImage::kLeaf) {
    MsgBox(QStringLiteral("Please select a remote directory to PUT to!"));
    return;
  }
  const QString fileName = File1->fileName();
  if (fileName.isEmpty()) {
    MsgBox(QStringLiteral("Please select a local file to put"));
    return;
  }
  // The node's own text maps to its folder below the login directory, the root included.
  const QString nodePath = node.text();
  if (remote::holdsControlCharacter(nodePath + fileName)) {
    MsgBox(QStringLiteral("\"%1\" can't be transferred: its name or its folder's holds a line end "
                          "or another control character.")
               .arg(remote::readableName(fileName)));
    return;
  }
  const QString localFile = File1->path() + QLatin1Char('/') + fileName;
  if (!toolkit::isLocalFile(localFile)) {
    MsgBox(QStringLiteral("\"%1\" is not a regular file (a device, a pipe, a socket, or a link to "
                          "one); it can't be put.")
               .arg(toolkit::readableLocalName(fileName)));
    return;
  }
  if (!confirmRemoteReplace(node, fileName)) return;
  // Storing anyway would write into whatever folder is current, over a file of that name.
  if (!ChangeRemoteDir(nodePath)) return;
  const bool copied =
      inet_.FtpPutFileA(hConnect, toAnsi(localFile), toAnsi(fileName), dwTransferType, 0);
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
  if (node.image() == treeImage::kClosed) node.setImage(treeImage::kOpen);
  ListRemoteDir(nodePath);
  AddListingToTree(nodePath);
}
