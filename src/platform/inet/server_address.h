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

// What can be wrong with a server text, "host[:port]" or "[IPv6][:port]" or a bare IPv6
// address. The library refuses a text with any of them; the window's server field says which.
enum class AddressFault {
  None,
  NoHost,               // "", ":21"
  HostCharacters,       // a host name holds more than letters, digits, '-', '.' and '_'
  NoIpv6InBrackets,     // "[h]:21", "[::1:21"
  JunkAfterBracket,     // "[::1]x": only ":port" may follow
  Ipv6WithoutBrackets,  // "::1:zz": many colons, yet no IPv6 address
  BadPort,              // not 1..65535 in digits ("h:" included)
};

struct CheckedAddress {
  AddressFault fault = AddressFault::None;
  std::string_view host;  // as typed, without brackets
  std::string_view port;  // as typed after the colon; empty when there is no colon
  bool hasPort = false;   // a colon for the port is there, even with nothing after it
};

// The one reading of a server text, for the library and the window's server field alike.
CheckedAddress checkServerAddress(std::string_view text);

// A port in the text wins over `port`; with neither (or port 0) the port is 21.
// Nullopt when the text cannot name a host.
std::optional<ServerAddress> parseServerAddress(std::string_view text, INTERNET_PORT port);

// A port of 1..65535 in digits; nullopt otherwise.
std::optional<INTERNET_PORT> parsePort(std::string_view text);

// Percent-encodes every byte but the unreserved ones, so a file name reaches the server
// verbatim (libcurl would read ';type=', '?' or '#' in a URL path).
std::string percentEncode(std::string_view text);

}  // namespace inet
