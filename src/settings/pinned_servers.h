// The servers the user trusts over TLS: one line per server beside the saved login's key.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/inet/wininet.h"

namespace settings {

// $XDG_DATA_HOME/vantreo/pinned-servers. Each line is "host:port sha256//<base64>" (that key
// alone is accepted) or "host:port tls" (the system's store verified it; TLS stays required).
QString pinnedServersPath();

// Every well-formed line; a missing or unreadable file holds none.
std::vector<inet::ServerTrust> readPinnedServers();

// Adds the server's line or replaces it, writing the whole file atomically with mode 0600.
bool savePinnedServer(const inet::ServerTrust& trust);

// Takes the server's line out, writing the file as savePinnedServer does; true when no line for
// it is left (also when there was none).
bool removePinnedServer(const std::string& server);

// The server's line, when there is one.
std::optional<inet::ServerTrust> pinnedServer(const std::string& server);

// The trust's line as the file holds it, without its line end: "host:port sha256//..." or
// "host:port tls".
QString pinnedServerLine(const inet::ServerTrust& trust);

}  // namespace settings
