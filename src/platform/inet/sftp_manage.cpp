// Managing server files over SFTP: libcurl's quote commands on a request that lists nothing.
#include <cstdio>

#include "platform/inet/sftp_connection.h"

namespace inet {

// The commands run in order; the first that fails ends the request with libcurl's account of
// it ("rmdir command failed: ..."), and the SSH session stays.
Outcome SftpConnection::quoteCommands(std::vector<std::string> commands) {
  Request request;
  request.quote = std::move(commands);
  return perform(request, Stage::Operation);
}

Outcome SftpConnection::makeDirectory(const std::string& path) {
  return quoteCommands({"mkdir " + quotedSftpPath(serverPath(path))});
}

Outcome SftpConnection::removeDirectory(const std::string& path) {
  return quoteCommands({"rmdir " + quotedSftpPath(serverPath(path))});
}

Outcome SftpConnection::deleteFile(const std::string& path) {
  return quoteCommands({"rm " + quotedSftpPath(serverPath(path))});
}

Outcome SftpConnection::rename(const std::string& from, const std::string& to) {
  return quoteCommands(
      {"rename " + quotedSftpPath(serverPath(from)) + " " + quotedSftpPath(serverPath(to))});
}

Outcome SftpConnection::setPermissions(const std::string& path, DWORD mode) {
  char octal[8];
  std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode & 07777));
  return quoteCommands({"chmod " + std::string(octal) + " " + quotedSftpPath(serverPath(path))});
}

}  // namespace inet
