// OpenSSH's known_hosts files: the names a server goes by in them, and the fields of a line.
#include "platform/inet/known_hosts.h"

#include <algorithm>
#include <fstream>

namespace inet {

namespace {

constexpr std::size_t kMostKnownHostsBytes = 16 << 20;  // far above any real file
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kFieldEnds = " \t\r\n";

std::vector<std::string> linesOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::size_t total = 0;
  // The limit is tested before each read, so the line that crosses it is still kept; a file that
  // can't be opened gives no lines.
  for (std::string line; total < kMostKnownHostsBytes && std::getline(in, line);) {
    total += line.size() + 1;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The field that starts at or after `from`, after blanks; empty at the line's end.
std::string_view fieldAt(std::string_view line, std::size_t& from) {
  // At the line's end the searches find nothing; clamping npos to the size gives an empty field,
  // and further calls give the same.
  from = std::min(line.find_first_not_of(kBlanks, from), line.size());
  const std::size_t end = std::min(line.find_first_of(kFieldEnds, from), line.size());
  const std::string_view field = line.substr(from, end - from);
  from = end;
  return field;
}

}  // namespace

std::vector<std::string> knownHostsNames(std::string_view host, INTERNET_PORT port) {
  std::vector<std::string> names;
  if (port == INTERNET_DEFAULT_SSH_PORT) names.emplace_back(host);
  names.push_back(std::string("[").append(host).append("]:").append(std::to_string(port)));
  return names;
}

std::string knownHostsName(std::string_view host, INTERNET_PORT port) {
  // The bracketed name is added on any port, so front() has something to return.
  return knownHostsNames(host, port).front();
}

std::optional<KnownHostsFields> knownHostsFields(std::string_view line) {
  std::size_t at = 0;
  const std::string_view names = fieldAt(line, at);
  if (names.empty() || names.starts_with('#') || names.starts_with('@')) return std::nullopt;
  KnownHostsFields fields;
  // `at` stands just past the names, so their start lies their length before it: in "  a,b ssh-rsa
  // K" it is 5 and the range runs from 2 to 5. The type and key are views into the line, which
  // must outlive them.
  fields.namesEnd = at;
  fields.namesBegin = at - names.size();
  fields.type = fieldAt(line, at);
  fields.key = fieldAt(line, at);
  return fields;
}

bool namesServer(const std::string& file, const ServerAddress& address) {
  const std::string name = knownHostsName(address.host, address.port);
  for (const std::string& line : linesOf(file)) {
    const auto fields = knownHostsFields(line);
    if (!fields) continue;
    std::string_view names =
        std::string_view(line).substr(fields->namesBegin, fields->namesEnd - fields->namesBegin);
    while (!names.empty()) {
      const std::size_t comma = std::min(names.find(','), names.size());
      if (names.substr(0, comma) == name) return true;
      // After the last name `comma` equals the size; the clamp then empties the view and ends the
      // loop.
      names.remove_prefix(std::min(comma + 1, names.size()));
    }
  }
  return false;
}

int lineHolding(const std::string& file, std::string_view keyBase64) {
  int number = 0;
  for (const std::string& line : linesOf(file)) {
    // Counted before parsing, so blank lines and comments keep the number in step with the file.
    ++number;
    const auto fields = knownHostsFields(line);
    // An empty keyBase64 must not match a line that lacks a key.
    if (fields && !fields->key.empty() && fields->key == keyBase64) return number;
  }
  return 0;
}

}  // namespace inet
