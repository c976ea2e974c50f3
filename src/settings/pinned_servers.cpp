// Reading and writing the pinned-servers file.
#include "settings/pinned_servers.h"

#include <algorithm>

#include "settings/password_protection.h"
#include "settings/private_file.h"

namespace settings {

namespace {

constexpr qint64 kMaxPinnedServersBytes =
    1 << 20;  // far above any real list; a bigger file is not ours
constexpr const char* kStoreVerified = "tls";

// Exactly two fields, one space apart: two spaces would make an empty third field and the line is
// refused. Trimming first also takes off a CR left by CR LF line ends.
std::optional<inet::ServerTrust> parseLine(const QByteArray& line) {
  const QList<QByteArray> fields = line.trimmed().split(' ');
  if (fields.size() != 2 || fields[0].isEmpty()) return std::nullopt;
  // An empty pinnedKey stands for "tls" in memory; lineOf turns it back into the word.
  if (fields[1] == kStoreVerified) return inet::ServerTrust{fields[0].toStdString(), {}};
  // The prefix is 8 characters long, so something must follow it; whether that is valid base64 is
  // not checked here.
  if (!fields[1].startsWith("sha256//") || fields[1].size() <= 8) return std::nullopt;
  return inet::ServerTrust{fields[0].toStdString(), fields[1].toStdString()};
}

QByteArray lineOf(const inet::ServerTrust& trust) {
  // The conditional yields a temporary string, which the const reference keeps alive to the end of
  // the function.
  const std::string& key = trust.pinnedKey.empty() ? std::string(kStoreVerified) : trust.pinnedKey;
  return QByteArray::fromStdString(trust.server + " " + key + "\n");
}

// A space would give the line a third field, which parseLine refuses, and a line end would split
// it in two.
bool isSafePinnedField(const std::string& text) {
  return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\0';
  });
}

// Every line but the server's, then `trust` when given, as one write.
bool rewriteWithout(const std::string& server, const std::optional<inet::ServerTrust>& trust) {
  // Needed before the write, which makes its temporary file in this folder.
  if (!makeUserKeyFolder()) return false;
  QByteArray bytes;
  for (const inet::ServerTrust& other : readPinnedServers()) {
    // Drops each line with this server's name, so duplicates shrink to the one added below, at the
    // end of the file.
    if (other.server != server) bytes += lineOf(other);
  }
  if (trust) bytes += lineOf(*trust);
  return writePrivateFile(pinnedServersPath(), bytes);
}

}  // namespace

QString pinnedServersPath() {
  return userKeyFolder() + QStringLiteral("/pinned-servers");
}

std::vector<inet::ServerTrust> readPinnedServers() {
  std::vector<inet::ServerTrust> trusts;
  const std::optional<QByteArray> bytes =
      readSmallFile(pinnedServersPath(), kMaxPinnedServersBytes);
  if (!bytes) return trusts;
  for (const QByteArray& line : bytes->split('\n')) {
    // The piece after the last line end is empty and is refused like a malformed line.
    if (auto trust = parseLine(line)) trusts.push_back(std::move(*trust));
  }
  return trusts;
}

std::optional<inet::ServerTrust> pinnedServer(const std::string& server) {
  for (inet::ServerTrust& trust : readPinnedServers()) {
    // With several lines for one server the first one counts. Moving out is fine, as the list is a
    // temporary that ends with this loop.
    if (trust.server == server) return std::move(trust);
  }
  return std::nullopt;
}

QString pinnedServerLine(const inet::ServerTrust& trust) {
  return QString::fromUtf8(lineOf(trust).chopped(1));
}

bool savePinnedServer(const inet::ServerTrust& trust) {
  if (!isSafePinnedField(trust.server)) return false;
  // An empty key is allowed, since it is written as "tls".
  if (!trust.pinnedKey.empty() && !isSafePinnedField(trust.pinnedKey)) return false;
  return rewriteWithout(trust.server, trust);
}

bool removePinnedServer(const std::string& server) {
  // With nothing to take out, neither the folder nor the file is touched.
  if (!pinnedServer(server)) return true;
  return rewriteWithout(server, std::nullopt);
}

}  // namespace settings
