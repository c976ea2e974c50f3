// OpenSSH's known_hosts files: the names a server goes by in them, and the fields of a line.
// The library reads them to choose the file libcurl checks; the settings take a server out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inet/server_address.h"
#include "platform/inet/wininet.h"

namespace inet {

// The names a line may give the server, the one OpenSSH writes first: "host" on port 22, then
// "[host]:port" on any port (OpenSSH looks a server up by the latter too).
std::vector<std::string> knownHostsNames(std::string_view host, INTERNET_PORT port);
// The name OpenSSH writes and `ssh-keygen -R` takes: "host" on port 22, "[host]:port" elsewhere.
std::string knownHostsName(std::string_view host, INTERNET_PORT port);

// A line's fields: its list of names (where it lies in the line, so that an edit keeps the rest
// byte for byte), the key's type and the key in base64 (empty when the line lacks them).
struct KnownHostsFields {
  std::size_t namesBegin = 0;
  std::size_t namesEnd = 0;
  std::string_view type;
  std::string_view key;
};
// Nullopt for a blank line, a comment and a marked line (@revoked, @cert-authority: a
// revocation or an authority is no key of one server's).
std::optional<KnownHostsFields> knownHostsFields(std::string_view line);

// Whether a known_hosts file has a plain (not hashed) line for the server: "host" on port 22,
// "[host]:port" on any other, alone or in a list of names.
bool namesServer(const std::string& file, const ServerAddress& address);

// The 1-based line of `file` whose key field is `keyBase64`; 0 when none.
int lineHolding(const std::string& file, std::string_view keyBase64);

}  // namespace inet
