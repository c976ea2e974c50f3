// Parsing of server texts and percent-encoding of URL paths.
#include "platform/inet/server_address.h"

#include <cctype>
#include <charconv>

namespace inet {

namespace {

bool isHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

bool isIpv6Character(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
         c == '.';
}

template <typename Predicate>
bool allOf(std::string_view text, Predicate predicate) {
  for (char c : text) {
    if (!predicate(c)) return false;
  }
  return !text.empty();
}

struct SplitText {
  std::string_view host;
  std::string_view port;  // empty when the text has none
  bool bracketed = false;
  bool valid = true;
};

SplitText splitHostAndPort(std::string_view text) {
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return {{}, {}, false, false};
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return {{}, {}, false, false};
    return {text.substr(1, close - 1), rest.empty() ? rest : rest.substr(1), true};
  }
  const auto colon = text.find(':');
  if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
    return {text.substr(0, colon), text.substr(colon + 1)};
  }
  return {text, {}, colon != std::string_view::npos};  // a bare IPv6 address has many colons
}

// Names under "invalid." never resolve (RFC 6761), so they are answered at once instead of
// being sent to a resolver.
bool isReservedInvalidName(std::string_view host) {
  std::string name(host);
  while (name.ends_with('.')) name.pop_back();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "invalid" || name.ends_with(".invalid");
}

}  // namespace

std::optional<INTERNET_PORT> parsePort(std::string_view text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<INTERNET_PORT>(value);
}

bool isHostName(std::string_view text) {
  return allOf(text, isHostNameCharacter);
}

std::string ServerAddress::urlAuthority() const {
  const std::string shownHost = host.find(':') == std::string::npos ? host : "[" + host + "]";
  return shownHost + ":" + std::to_string(port);
}

std::optional<ServerAddress> parseServerAddress(std::string_view text, INTERNET_PORT port) {
  const SplitText split = splitHostAndPort(text);
  if (!split.valid) return std::nullopt;
  const bool hostOk = split.bracketed ? allOf(split.host, isIpv6Character) : isHostName(split.host);
  if (!hostOk || isReservedInvalidName(split.host)) return std::nullopt;
  ServerAddress address{std::string(split.host), port == 0 ? kDefaultFtpPort : port};
  if (!split.port.empty() || text.ends_with(':')) {
    const auto parsed = parsePort(split.port);
    if (!parsed) return std::nullopt;
    address.port = *parsed;
  }
  return address;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (unsigned char c : text) {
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
