// The lines of an OpenSSH known_hosts file that name one SSH server: found, and taken out.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/inet/server_address.h"

namespace settings {

// A server as known_hosts names it: "host" on port 22, "[host]:port" on any other.
struct SshServer {
  QString host;  // a name or an address; an IPv6 address without brackets
  inet::INTERNET_PORT port = inet::INTERNET_DEFAULT_SSH_PORT;

  QString name() const;
};

// What a file holds for a server, and the file without it.
struct KnownHostsEdit {
  QByteArray text;      // the file without the server's names
  QStringList removed;  // the names taken out, as the lines wrote them (hashed ones hashed)
  // The server's names the file held, lowercased, in the form `ssh-keygen -R` takes:
  // "host" and "[host]:port".
  QStringList names;
};

// `file` without the names of `server`: a line that names only the server goes, a line that
// names other hosts too keeps them. Hashed names ("|1|salt|hash") go when they hash the
// server's name. Comments, blank lines, marked lines (@revoked, @cert-authority: a revocation
// or an authority is no key of this server's) and every other line stay byte for byte.
KnownHostsEdit withoutServer(const QByteArray& file, const SshServer& server);

// Reads the file at `path` (none there: holds nothing). Nullopt when it can't be read or is
// too large to be a known_hosts file.
std::optional<KnownHostsEdit> readWithoutServer(const QString& path, const SshServer& server);

// Takes the server's names out of the file at `path`, writing it whole and atomically, mode
// 0600, only when it held some. The names taken out; nullopt when the file can't be read or
// written, and then it is left as it was.
std::optional<QStringList> forgetServer(const QString& path, const SshServer& server);

}  // namespace settings
