// What it takes to open another connection like the session's own: the same server, scheme,
// port, login and passive setting, for work that runs beside it (a batch's workers, a delete's
// extra connections). Read from the login fields as Connect read them.
#pragma once

#include <string>

#include "platform/inet/wininet.h"

class fmPellomar;

namespace session {

struct SessionLogin {
  std::string server;  // as given to InternetConnectA: without the scheme
  inet::INTERNET_PORT port = inet::INTERNET_INVALID_PORT_NUMBER;
  std::string user;
  std::string password;
  inet::DWORD flags = 0;  // INTERNET_FLAG_PASSIVE, the scheme's flags

  inet::HINTERNET connect(inet::WinInet& library, inet::HINTERNET session) const;
};

SessionLogin sessionLogin(const fmPellomar& window);

}  // namespace session
