// The server's test folder seen only through the FTP library, on a connection of its own: how
// the window tests fill and check a server whose disk they cannot see.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

#include "platform/inet/wininet.h"
#include "support/ftp_server.h"

namespace windowtest {

class RemoteFolder {
 public:
  explicit RemoteFolder(const testsupport::FtpServer& server);
  ~RemoteFolder();
  RemoteFolder(const RemoteFolder&) = delete;
  RemoteFolder& operator=(const RemoteFolder&) = delete;

  // False with the library's error and the server's reply in `failure()`.
  bool put(const std::string& name, const std::string& bytes);
  std::optional<std::string> get(const std::string& name);
  std::string failure() const { return failure_; }

 private:
  bool enterTestFolder();
  void noteFailure(const std::string& what);

  const testsupport::FtpServer& server_;
  std::unique_ptr<inet::WinInet> inet_;
  inet::HINTERNET session_ = 0;
  inet::HINTERNET connection_ = 0;
  QTemporaryDir staging_;
  std::string failure_;
};

}  // namespace windowtest
