// Managing the server's files: folders made and removed, files deleted and renamed, permissions.
#include <cstdio>

#include "platform/inet/ftp_connection.h"

namespace inet {

namespace {

// RNFR is answered with 350 when the rename may go on; the others with a 2xx when done.
bool manageCommandAccepted(const std::string& command, const Reply* reply) {
  if (reply == nullptr) return false;
  const int expected = command.starts_with("RNFR ") ? 3 : 2;
  return reply->code / 100 == expected;
}

}  // namespace

// Each command on the name in full, so that a silent reconnect, which puts the server back in
// the login directory, cannot make or delete a file of the same name elsewhere.
Outcome FtpConnection::manage(const std::vector<std::string>& commands) {
  Request request;
  request.quote = cwdBeforeNamedCommand();
  // The star: a refusal is an answer to report, where libcurl would drop the connection.
  for (const std::string& command : commands) request.quote.push_back("*" + command);
  Outcome outcome = perform(std::move(request), Stage::Operation);
  if (!outcome.ok()) return outcome;
  for (const std::string& command : commands) {
    const Reply* reply = transcript_.replyTo(command);
    if (!manageCommandAccepted(command, reply)) {
      return Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR,
                              reply != nullptr ? reply->text : outcome.reply);
    }
  }
  return outcome;
}

Outcome FtpConnection::makeDirectory(const std::string& name) {
  return manage({"MKD " + serverPath(name)});
}

Outcome FtpConnection::removeDirectory(const std::string& name) {
  return manage({"RMD " + serverPath(name)});
}

Outcome FtpConnection::deleteFile(const std::string& name) {
  return manage({"DELE " + serverPath(name)});
}

// After a refused RNFR the RNTO is refused too (no rename pending); the RNFR's reply says why.
Outcome FtpConnection::rename(const std::string& existing, const std::string& newName) {
  return manage({"RNFR " + serverPath(existing), "RNTO " + serverPath(newName)});
}

// "SITE CHMOD 644 /a/b": three octal digits at least, as Unix servers expect them.
Outcome FtpConnection::setPermissions(const std::string& name, unsigned mode) {
  char octal[8];
  std::snprintf(octal, sizeof octal, "%03o", mode & 07777U);
  return manage({"SITE CHMOD " + std::string(octal) + " " + serverPath(name)});
}

}  // namespace inet
