// Reading the server field: a host with an optional port, or an ftp:// address that also
// carries the user name, the password and a folder to open.
#pragma once

#include <QString>

namespace session {

struct ServerField {
  QString server;            // host[:port] as typed, IPv6 in brackets: the root node's text
  QString address;           // what the library connects to: the server text without "ftps://"
  bool implicitTls = false;  // ftps://: TLS from the first byte, port 990 unless given
  QString user;              // meaningful when hasUser
  QString password;          // meaningful when hasPassword
  QString folder;            // below the login directory, without outer slashes; empty for none
  bool hasUser = false;
  bool hasPassword = false;
  QString problem;  // non-empty when the text is refused: says what is wrong with it
};

// Accepts, after trimming surrounding spaces, `ftp://[user[:password]@]host[:port][/path]` and the
// same without the scheme (`host`, `host:port`, `[IPv6]:port`, `user@host`); `ftps://` alike,
// its server text keeping the scheme (implicit TLS).
ServerField parseServerField(const QString& text);

}  // namespace session
