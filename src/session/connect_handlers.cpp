// Connect and Disconnect.
#include "remote/subsystem.h"
#include "session/server_field.h"
#include "session/subsystem.h"
#include "window/fmPellomar.h"

// A failed connect leaves the login panel up with what the user typed, so a mistyped
// password is simply typed again.
void fmPellomar::cmdConnect_Click() {
  if (bConnected) {
    Picture1->hide();
    return;
  }
  if (hOpen == 0) OpenInternetSession();
  if (hOpen == 0) return;
  if (txtServer->text().trimmed().isEmpty()) {
    MsgBox(QStringLiteral("Please enter a server name!"));
    return;
  }
  const session::ServerField field = session::parseServerField(txtServer->text());
  if (!field.problem.isEmpty()) {
    MsgBox(field.problem);
    return;
  }
  // The server text is the tree's root and is saved in clear: a user name or password pasted
  // with the address moves into its own field.
  txtServer->setText(field.server);
  if (field.hasUser) txtUser->setText(field.user);
  if (field.hasPassword) txtPassword->setText(field.password);
  session::ServerConnection connection =
      session::connectionOf(field, txtUser->text(), txtPassword->text(), chkPassive->value() != 0);
  inet::DWORD error = 0;
  hConnect = session_->trust.connect(hOpen, connection, error);
  if (hConnect == 0) {
    bConnected = false;
    ErrorOut(error, QStringLiteral("InternetConnect"));
    return;
  }
  bConnected = true;
  session_->keepAlive.start(hConnect);
  session_->transferTypes.connected(connection.sftp());
  connection.security = session_->trust.security(hConnect);
  session_->connection = std::move(connection);
  session_->connection.loginFolder = remote_->folders.readLoginDirectory();
  SetSessionControls(hOpen != 0);
  AddListingToTree(txtServer->text());
  session_->trust.showProtection(TreeView1->node(txtServer->text()), session_->connection.security);
  ListRemoteDir(QString());
  if (colNames.isEmpty()) return;
  AddListingToTree(txtServer->text());
  Picture1->hide();
  if (!field.folder.isEmpty()) remote_->folders.openPath(field.folder);
}

void fmPellomar::cmdDisconnect_Click() {
  session_->keepAlive.stop();
  if (hConnect != 0) inet_.InternetCloseHandle(hConnect);
  hConnect = 0;
  ClearListing();
  TreeView1->remove(txtServer->text());
  bConnected = false;
  session_->connection = {};
  session_->transferTypes.disconnected();
  SetSessionControls(true);
  session_->loginPanel.bringToFront();
}
