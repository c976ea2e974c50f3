// Connect and Disconnect.
#include <vector>

#include "session/ansi.h"
#include "session/server_scheme.h"
#include "window/fmPellomar.h"

namespace {

// The folder the server put us in; empty when the library can't say.
QString currentDirectory(inet::WinInet& inet, inet::HINTERNET hConnect) {
  std::vector<char> buffer(inet::MAX_PATH, '\0');
  auto length = static_cast<inet::DWORD>(buffer.size());
  // `length` goes in as the buffer's size; when the path doesn't fit, it comes back as the size
  // needed. A reported 300 gives a second try with 301 bytes, and a second failure yields an empty
  // string.
  if (!inet.FtpGetCurrentDirectoryA(hConnect, buffer.data(), &length)) {
    if (inet.GetLastError() != inet::ERROR_INSUFFICIENT_BUFFER) return {};
    buffer.assign(static_cast<size_t>(length) + 1, '\0');
    length = static_cast<inet::DWORD>(buffer.size());
    if (!inet.FtpGetCurrentDirectoryA(hConnect, buffer.data(), &length)) return {};
  }
  // The conversion reads up to a NUL, so one is forced into the last byte.
  buffer.back() = '\0';
  return fromAnsi(buffer.data());
}

}  // namespace

void fmPellomar::cmdConnect_Click() {
  if (bConnected || hOpen == 0) {
    Picture1->hide();
    return;
  }
  if (txtServer->text().isEmpty()) {
    MsgBox(QStringLiteral("Please enter a server name!"));
    return;
  }
  // The library gets the split-off server name, while the tree keeps the field's full text as its
  // root key.
  const session::ServerTarget target = session::splitImplicitTlsScheme(txtServer->text());
  const inet::DWORD flags = (chkPassive->value() != 0 ? inet::INTERNET_FLAG_PASSIVE : 0) |
                            (target.implicitTls ? inet::INTERNET_FLAG_SECURE : 0);
  const std::string server = toAnsi(target.server);
  const std::string user = toAnsi(txtUser->text());
  const std::string password = toAnsi(txtPassword->text());
  inet::DWORD error = 0;
  hConnect = connectWithTrust(server, user, password, flags, error);
  if (hConnect == 0) {
    bConnected = false;
    ErrorOut(error, QStringLiteral("InternetConnect"));
    Picture1->hide();
    return;
  }
  bConnected = true;
  // Asked before anything is listed, while the server is still in the folder the login chose.
  loginDirectory = currentDirectory(inet_, hConnect);
  SetSessionControls(hOpen != 0);
  // With `colNames` still empty this adds the root node; the same call after ListRemoteDir adds
  // the entries below it.
  AddListingToTree(txtServer->text());
  showProtection(txtServer->text());
  ListRemoteDir(QString());
  // With nothing listed, the connection and root node stay, and Picture1 is not hidden.
  if (colNames.isEmpty()) return;
  AddListingToTree(txtServer->text());
  Picture1->hide();
}

void fmPellomar::cmdDisconnect_Click() {
  if (hConnect != 0) inet_.InternetCloseHandle(hConnect);
  // Zeroed so that a second Disconnect can't close the handle again.
  hConnect = 0;
  ClearListing();
  // The root is found by the field's text, which must still be what it was at Connect.
  TreeView1->remove(txtServer->text());
  bConnected = false;
  loginDirectory.clear();
  // `hOpen` is left open, so Connect can follow without a new session.
  SetSessionControls(true);
}
