// The result every internal step of the FTP engine returns: a WinInet error code and a reply.
#pragma once

#include <string>
#include <utility>

#include "platform/inet/wininet.h"

namespace inet {

struct [[nodiscard]] Outcome {
  DWORD error = ERROR_SUCCESS;
  std::string reply;  // the server's last reply, all lines joined by CR LF; empty when none

  bool ok() const { return error == ERROR_SUCCESS; }
  static Outcome success(std::string reply = {}) { return {ERROR_SUCCESS, std::move(reply)}; }
  static Outcome failure(DWORD error, std::string reply = {}) { return {error, std::move(reply)}; }
};

}  // namespace inet
