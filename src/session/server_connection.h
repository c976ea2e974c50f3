// The connection Connect made, as one value: what every later piece of work reads rather than
// the login fields, which the user may have typed over since.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "platform/inet/wininet.h"

namespace session {

struct ServerField;

enum class ServerScheme { Ftp, ImplicitTls, Sftp };

// Where the password came from: a saved login restores it into the field, so only a password
// pasted with the address is told apart.
enum class PasswordSource { LoginField, Address };

struct ServerConnection {
  ServerScheme scheme = ServerScheme::Ftp;
  QString serverText;            // the tree's root: host[:port], with "ftps://" or "sftp://" kept
  std::string address;           // what InternetConnectA takes: the server text without the scheme
  QString host;                  // an IPv6 address without brackets
  inet::INTERNET_PORT port = 0;  // the port in use, the scheme's when none was typed
  std::string user;
  PasswordSource passwordSource = PasswordSource::LoginField;
  std::string password;  // kept to open further connections; never shown or logged
  bool passive = true;
  QString loginFolder;  // where the log-in put us; empty when the server can't say
  // TLS and its pin, or SSH and its host key; none where the library can't tell.
  std::optional<inet::ConnectionSecurity> security;

  bool connected() const { return !serverText.isEmpty(); }
  bool sftp() const { return scheme == ServerScheme::Sftp; }
  // What InternetConnectA takes for the scheme and the passive setting.
  inet::DWORD flags() const;
  // FTP leaves the port to the library (21, or 990 for ftps://) unless one was typed.
  inet::INTERNET_PORT libraryPort() const;
  // Another connection like this one, for work beside the window's (a batch, a delete).
  inet::HINTERNET connect(inet::WinInet& library, inet::HINTERNET session) const;
};

// The value Connect makes from the parsed server field and the login fields.
ServerConnection connectionOf(const ServerField& field, const QString& user,
                              const QString& password, bool passive);

}  // namespace session
