// Opening and closing the internet session, and the transfer-type options.
#include "platform/text/escaped_utf8.h"
#include "session/subsystem.h"
#include "window/fmPellomar.h"

namespace {
// Opens the internet session, through the proxy when one is typed and directly otherwise, and
// takes it down again together with the connection made in it. Both handles, the connection value
// and the controls change together here, and the transfer-type options only store the chosen type.
constexpr const char* kAgentName = "Vantreo";
}

void fmPellomar::OpenInternetSession() {
  if (!txtProxy->text().isEmpty()) {
    hOpen = inet_.InternetOpenA(kAgentName, inet::INTERNET_OPEN_TYPE_PROXY,
                                toAnsi(txtProxy->text()), std::string(), 0);
  } else {
    hOpen = inet_.InternetOpenA(kAgentName, inet::INTERNET_OPEN_TYPE_DIRECT, std::string(),
                                std::string(), 0);
  }
  if (hOpen == 0) {
    const inet::DWORD error = inet_.GetLastError();
    ErrorOut(error, QStringLiteral("InternetOpen"));
  }
  SetSessionControls(true);
}

void fmPellomar::CloseInternetSession() {
  // Stopped before the handles close, so that no later tick sends a NOOP on a closed connection.
  session_->keepAlive.stop();
  if (hConnect != 0) inet_.InternetCloseHandle(hConnect);
  if (hOpen != 0) inet_.InternetCloseHandle(hOpen);
  // Zeroed so that a second close skips both handles.
  hConnect = 0;
  hOpen = 0;
  if (bConnected) TreeView1->remove(txtServer->text());
  bConnected = false;
  // The empty value also drops the password and makes connected() false.
  session_->connection = {};
  session_->transferTypes.disconnected();
  ResetSessionFields();
  SetSessionControls(false);
}

void fmPellomar::cmdInternetOpen_Click() {
  OpenInternetSession();
}

void fmPellomar::cmdClosehOpen_Click() {
  CloseInternetSession();
}

void fmPellomar::optAscii_Click() {
  dwTransferType = inet::FTP_TRANSFER_TYPE_ASCII;
}

void fmPellomar::optBin_Click() {
  dwTransferType = inet::FTP_TRANSFER_TYPE_BINARY;
}
