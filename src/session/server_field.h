// Reading the server field: a host with an optional port, or an ftp://, ftps:// or sftp://
// address that also carries the user name, the password and a folder to open.
#pragma once

#include <QString>

#include "platform/inet/wininet.h"

namespace session {

struct ServerField {
  QString server;  // host[:port] as typed, IPv6 in brackets: the root node's text
  // What the library connects to: the server text without "ftps://" or "sftp://".
  QString address;
  bool implicitTls = false;      // ftps://: TLS from the first byte, port 990 unless given
  bool sftp = false;             // sftp://: SFTP over SSH, port 22 unless given
  QString host;                  // the address's host, an IPv6 address without brackets
  inet::INTERNET_PORT port = 0;  // the address's port, or its scheme's when none is typed
  QString user;                  // meaningful when hasUser
  QString password;              // meaningful when hasPassword
  QString folder;                // below the login directory, without outer slashes; empty for none
  bool hasUser = false;
  bool hasPassword = false;
  QString problem;  // non-empty when the text is refused: says what is wrong with it
};

// Accepts, after trimming surrounding spaces, `ftp://[user[:password]@]host[:port][/path]` and the
// same without the scheme (`host`, `host:port`, `[IPv6]:port`, `user@host`); `ftps://` (implicit
// TLS) and `sftp://` alike, their server text keeping the scheme so that the tree's root and the
// saved login connect the same way again.
ServerField parseServerField(const QString& text);

}  // namespace session
