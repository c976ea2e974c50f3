// The scheme part of the server field: "ftps://host[:port]" asks for implicit TLS.
#pragma once

#include <QString>

namespace session {

struct ServerTarget {
  QString server;            // what the library parses: "host", "host:port", "[v6]:port"
  bool implicitTls = false;  // ftps://: TLS from the first byte, port 990 unless given
};

// "ftps://host[:port]" (any letter case, an optional final "/") -> that host with implicitTls;
// any other text comes back unchanged.
ServerTarget splitImplicitTlsScheme(const QString& text);

}  // namespace session
