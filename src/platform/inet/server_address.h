// Server texts as users type them ("host", "host:port", "[v6]:port") and FTP URL pieces.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/inet/wininet.h"

namespace inet {

constexpr INTERNET_PORT kDefaultFtpPort = 21;

struct ServerAddress {
  std::string host;  // a name, an IPv4 address or a bare IPv6 address
  INTERNET_PORT port = kDefaultFtpPort;

  std::string urlAuthority() const;  // "host:port", "[v6]:port"
};

// A port in the text wins over `port`; with neither (or port 0) the port is 21.
// Nullopt when the text cannot name a host.
std::optional<ServerAddress> parseServerAddress(std::string_view text, INTERNET_PORT port);

// The rules parseServerAddress applies: a host name of letters, digits, '-', '.' and '_'; a
// port of 1..65535 in digits (nullopt otherwise).
bool isHostName(std::string_view text);
std::optional<INTERNET_PORT> parsePort(std::string_view text);

// Percent-encodes every byte but the unreserved ones, so a file name reaches the server
// verbatim (libcurl would read ';type=', '?' or '#' in a URL path).
std::string percentEncode(std::string_view text);

}  // namespace inet
