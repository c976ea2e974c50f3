// Puts and gets in the server's test folder through a library connection of its own.
#include "integration/remote_folder.h"

#include "integration/inet_fixture.h"
#include "platform/inet/curl_wininet.h"

namespace windowtest {

// Keeps a reference to `server`, which must outlive this object. Only the session is opened here;
// logging in waits for the first put or get.
RemoteFolder::RemoteFolder(const testsupport::FtpServer& server)
    : server_(server), inet_(inet::makeCurlWinInet(inettest::testTimeouts())) {
  session_ = inet_->InternetOpenA("Vantreo tests", inet::INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
}

RemoteFolder::~RemoteFolder() {
  if (session_ != 0) inet_->InternetCloseHandle(session_);
}

// Call right after the failed call, before any other library call can replace its error. A later
// success does not clear `failure_`.
void RemoteFolder::noteFailure(const std::string& what) {
  const inet::DWORD error = inet_->GetLastError();
  inet::DWORD code = 0;
  char reply[1024] = {};
  // Goes in as the buffer's size and comes back as the reply's length, which then bounds the
  // string.
  inet::DWORD length = sizeof reply;
  inet_->InternetGetLastResponseInfoA(&code, reply, &length);
  failure_ = what + ": error " + std::to_string(error) + ", " + std::string(reply, length);
}

// Connects on first use, and again after a test has stopped or restarted the server.
bool RemoteFolder::enterTestFolder() {
  if (connection_ == 0) {
    connection_ = inet_->InternetConnectA(
        session_, server_.serverText(), inet::INTERNET_INVALID_PORT_NUMBER, server_.user(),
        server_.password(), inet::INTERNET_SERVICE_FTP, inet::INTERNET_FLAG_PASSIVE, 0);
    if (connection_ == 0) {
      noteFailure("log in");
      return false;
    }
  }
  // Entered again on every call, so the bare names given to put and get resolve in the test
  // folder.
  if (inet_->FtpSetCurrentDirectoryA(connection_, server_.testDirectory())) return true;
  noteFailure("enter " + server_.testDirectory());
  // Closed only after the failure is noted. Zeroing the handle makes the next call log in afresh;
  // this one still fails.
  inet_->InternetCloseHandle(connection_);
  connection_ = 0;
  return false;
}

bool RemoteFolder::put(const std::string& name, const std::string& bytes) {
  const std::string local = (staging_.path() + "/out").toStdString();
  inettest::writeFile(local, bytes);
  if (!enterTestFolder()) return false;
  if (inet_->FtpPutFileA(connection_, local, name, inet::FTP_TRANSFER_TYPE_BINARY, 0)) return true;
  noteFailure("put " + name);
  return false;
}

std::optional<std::string> RemoteFolder::get(const std::string& name) {
  const std::string local = (staging_.path() + "/in").toStdString();
  if (!enterTestFolder()) return std::nullopt;
  // `false` lets a repeated get overwrite the previous "in" file.
  if (!inet_->FtpGetFileA(connection_, name, local, false, 0, inet::FTP_TRANSFER_TYPE_BINARY, 0)) {
    noteFailure("get " + name);
    return std::nullopt;
  }
  // An empty remote file gives an empty string, while nullopt means failure.
  return inettest::readFile(local);
}

}  // namespace windowtest
