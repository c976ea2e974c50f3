/*
 * Copies the login fields into plain values once, so that further FTP connections can be opened
 * from them without reading the window again.
 */
#include "session/session_login.h"

#include "platform/text/escaped_utf8.h"
#include "session/server_field.h"
#include "window/fmPellomar.h"

namespace session {

inet::HINTERNET SessionLogin::connect(inet::WinInet& library, inet::HINTERNET session) const {
  // The handle isn't kept here: the caller must check it for 0 and close it.
  return library.InternetConnectA(session, server, port, user, password, inet::INTERNET_SERVICE_FTP,
                                  flags, 0);
}

SessionLogin sessionLogin(const fmPellomar& window) {
  const ServerField field = parseServerField(window.txtServer->text());
  SessionLogin login;
  login.server = toAnsi(field.address);
  login.port = field.libraryPort();
  login.user = toAnsi(window.txtUser->text());
  login.password = toAnsi(window.txtPassword->text());
  // Any non-zero checkbox value counts as passive; OR keeps the scheme's flags alongside it.
  login.flags =
      (window.chkPassive->value() != 0 ? inet::INTERNET_FLAG_PASSIVE : 0) | field.schemeFlags();
  return login;
}

}  // namespace session
