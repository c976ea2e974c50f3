// Writing the program's own known_hosts file.
#include "settings/known_hosts.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "platform/inet/known_hosts.h"
#include "settings/password_protection.h"
#include "settings/private_file.h"

namespace settings {

namespace {

// The shift makes this 4 MiB, 4194304 bytes; a file of exactly that size is still read.
constexpr qint64 kMaxFileBytes = 4 << 20;  // far above any real list; a bigger file is not ours

// A space or tab inside a field would shift the fields after it, a line end would start a second
// line, and '#' begins a comment. An empty field would shift the others too, so it is refused as
// well.
bool safeField(const std::string& text) {
  return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0' || c == '#';
  });
}

// Nullopt when the file can't be read: then it is left as it is, never replaced.
std::optional<QByteArray> existingLines() {
  // A file that does not exist yet comes back as empty bytes, not nullopt, so the first save
  // starts a new list.
  auto bytes = readSmallFile(knownHostsPath(), kMaxFileBytes);
  // Without this, a last line lacking its line end would run together with the key line that
  // saveKnownHost appends.
  if (bytes && !bytes->isEmpty() && !bytes->endsWith('\n')) *bytes += '\n';
  return bytes;
}

}  // namespace

QString knownHostsPath() {
  return userKeyFolder() + QStringLiteral("/known_hosts");
}

inet::SshFiles sshFiles() {
  const QString ssh = QDir::homePath() + QStringLiteral("/.ssh/");
  inet::SshFiles files;
  files.knownHosts = QFile::encodeName(knownHostsPath()).toStdString();
  files.userKnownHosts = QFile::encodeName(ssh + QStringLiteral("known_hosts")).toStdString();
  for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
    files.privateKeys.push_back(QFile::encodeName(ssh + QLatin1String(name)).toStdString());
  }
  return files;
}

QString knownHostLine(const inet::ServerHostKey& key) {
  return QString::fromStdString(inet::knownHostsName(key.host, key.port) + " " + key.keyType + " " +
                                key.keyBase64);
}

bool saveKnownHost(const inet::ServerHostKey& key) {
  if (!safeField(key.host) || !safeField(key.keyType) || !safeField(key.keyBase64)) return false;
  // The folder has to exist before the write, because QSaveFile makes its temporary file beside
  // the target.
  if (key.port == 0 || !makeUserKeyFolder()) return false;
  const auto existing = existingLines();
  if (!existing) return false;
  return writePrivateFile(knownHostsPath(), *existing + knownHostLine(key).toUtf8() + '\n');
}

}  // namespace settings
