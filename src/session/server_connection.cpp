// Making the connection value from the login, and opening connections like it.
#include "session/server_connection.h"

#include "platform/text/escaped_utf8.h"
#include "session/server_field.h"

namespace session {

// Turns the parsed server field and the login into one value, and derives the library's arguments
// from that value alone. connectionOf fills it; connect then combines the stored address and login
// with flags() and libraryPort(), so a further connection gets the same arguments as the first.
inet::DWORD ServerConnection::flags() const {
  inet::DWORD flags = passive ? inet::INTERNET_FLAG_PASSIVE : 0;
  if (scheme == ServerScheme::ImplicitTls) flags |= inet::INTERNET_FLAG_SECURE;
  if (scheme == ServerScheme::Sftp) flags |= inet::INTERNET_FLAG_SFTP;
  return flags;
}

inet::INTERNET_PORT ServerConnection::libraryPort() const {
  // A port typed for FTP is still in `address`: "box:2121" goes out whole, with no port number
  // beside it.
  return sftp() ? port : inet::INTERNET_INVALID_PORT_NUMBER;
}

inet::HINTERNET ServerConnection::connect(inet::WinInet& library, inet::HINTERNET session) const {
  return library.InternetConnectA(session, address, libraryPort(), user, password,
                                  inet::INTERNET_SERVICE_FTP, flags(), 0);
}

ServerConnection connectionOf(const ServerField& field, const QString& user,
                              const QString& password, bool passive) {
  ServerConnection connection;
  connection.scheme = field.sftp          ? ServerScheme::Sftp
                      : field.implicitTls ? ServerScheme::ImplicitTls
                                          : ServerScheme::Ftp;
  connection.serverText = field.server;
  connection.address = toAnsi(field.address);
  connection.host = field.host;
  connection.port = field.port;
  connection.user = toAnsi(user);
  // Records only the origin; the password itself is the caller's argument, not field.password.
  connection.passwordSource =
      field.hasPassword ? PasswordSource::Address : PasswordSource::LoginField;
  connection.password = toAnsi(password);
  connection.passive = passive;
  return connection;
}

}  // namespace session
