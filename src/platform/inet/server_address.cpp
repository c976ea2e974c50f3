// Parsing of server texts and percent-encoding of URL paths.
#include "platform/inet/server_address.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>

namespace inet {

namespace {

// Reads server texts into host and port, and encodes names for URLs. checkServerAddress picks the
// form by its brackets and colons and reports the first fault it finds; parseServerAddress builds
// on it, refuses reserved names and fills in the port. The checked result holds views into the
// caller's text, so that text must outlive it, while ServerAddress owns its host. The character
// test here serves both host names and percentEncode, so widening it changes both.
bool isHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

bool isIpv6Address(std::string_view text) {
  // inet_pton reads up to a null byte, which a string_view need not have at its end.
  const std::string terminated(text);
  in6_addr address{};
  return ::inet_pton(AF_INET6, terminated.c_str(), &address) == 1;
}

template <typename Predicate>
bool allOf(std::string_view text, Predicate predicate) {
  for (char c : text) {
    if (!predicate(c)) return false;
  }
  return !text.empty();
}

CheckedAddress checkedHost(AddressFault fault, std::string_view host = {}) {
  CheckedAddress checked;
  checked.fault = fault;
  checked.host = host;
  return checked;
}

// `afterHost` is empty or ":port".
CheckedAddress withPort(CheckedAddress checked, std::string_view afterHost) {
  if (afterHost.empty()) return checked;
  // Set before the port is parsed, so "h:" comes out as a port that is there but bad, not as no
  // port.
  checked.hasPort = true;
  checked.port = afterHost.substr(1);
  if (!parsePort(checked.port)) checked.fault = AddressFault::BadPort;
  return checked;
}

CheckedAddress checkBracketed(std::string_view text) {
  // For "[::1]:21" the bracket closes at 4, the host is the 3 characters "::1", and ":21" is left
  // for withPort.
  const auto close = text.find(']');
  if (close == std::string_view::npos || !isIpv6Address(text.substr(1, close - 1))) {
    return checkedHost(AddressFault::NoIpv6InBrackets);
  }
  CheckedAddress checked = checkedHost(AddressFault::None, text.substr(1, close - 1));
  const std::string_view rest = text.substr(close + 1);
  if (!rest.empty() && !rest.starts_with(':')) {
    checked.fault = AddressFault::JunkAfterBracket;
    return checked;
  }
  return withPort(checked, rest);
}

// Names under "invalid." never resolve (RFC 6761), so they are answered at once instead of
// being sent to a resolver.
bool isReservedInvalidName(std::string_view host) {
  std::string name(host);
  while (name.ends_with('.')) name.pop_back();
  // tolower is undefined for negative values, which a plain char above 127 can be.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "invalid" || name.ends_with(".invalid");
}

}  // namespace

std::optional<INTERNET_PORT> parsePort(std::string_view text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so `end` must be the end of the
  // text: "21x" is refused, as are "+21" and an empty text. A number too large for `value` comes
  // back as an error.
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<INTERNET_PORT>(value);
}

CheckedAddress checkServerAddress(std::string_view text) {
  if (text.empty()) return checkedHost(AddressFault::NoHost);
  if (text.starts_with('[')) return checkBracketed(text);
  const auto colon = text.find(':');
  // Many colons: a bare IPv6 address, which can take no port.
  if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
    return checkedHost(isIpv6Address(text) ? AddressFault::None : AddressFault::Ipv6WithoutBrackets,
                       text);
  }
  // Without a colon, substr takes the whole text as the host.
  CheckedAddress checked = checkedHost(AddressFault::None, text.substr(0, colon));
  if (checked.host.empty()) {
    checked.fault = AddressFault::NoHost;
  } else if (!allOf(checked.host, isHostNameCharacter)) {
    checked.fault = AddressFault::HostCharacters;
  } else {
    return withPort(checked, colon == std::string_view::npos ? "" : text.substr(colon));
  }
  return checked;
}

std::string ServerAddress::urlAuthority() const {
  // A colon can only come from an IPv6 address here, and needs brackets to keep it apart from the
  // port's colon.
  const std::string shownHost = host.find(':') == std::string::npos ? host : "[" + host + "]";
  return shownHost + ":" + std::to_string(port);
}

std::optional<ServerAddress> parseServerAddress(std::string_view text, INTERNET_PORT port) {
  const CheckedAddress checked = checkServerAddress(text);
  if (checked.fault != AddressFault::None || isReservedInvalidName(checked.host)) {
    return std::nullopt;
  }
  ServerAddress address{std::string(checked.host), port == 0 ? kDefaultFtpPort : port};
  // parsePort has a value here: withPort has already tried the same text, and a failure would have
  // set the fault refused above.
  if (checked.hasPort) address.port = *parsePort(checked.port);
  return address;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // A '/' is encoded too, so this takes a single name; a whole path would lose its separators.
    // "a b/c" becomes "a%20b%2Fc".
    if (isHostNameCharacter(static_cast<char>(c)) || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

}  // namespace inet
