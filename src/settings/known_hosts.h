// The SSH host keys the user trusted in the program, in OpenSSH's known_hosts format.
#pragma once

#include <QString>

#include "platform/inet/wininet.h"

namespace settings {

// $XDG_DATA_HOME/vantreo/known_hosts, beside pinned-servers. `ssh-keygen -R HOST -f FILE`
// removes a server's keys from it, as from OpenSSH's own file.
QString knownHostsPath();

// What the session's SFTP connects read: that file, OpenSSH's ~/.ssh/known_hosts (never
// written), and the user's keys ~/.ssh/id_ed25519, id_ecdsa and id_rsa in that order.
inet::SshFiles sshFiles();

// The key's line as known_hosts holds it, without its line end: "host type base64", or
// "[host]:port type base64" off port 22.
QString knownHostLine(const inet::ServerHostKey& key);

// Adds the key's line, writing the whole file atomically with mode 0600; the lines already
// there stay as they are. False when the key is malformed or the file can't be written.
bool saveKnownHost(const inet::ServerHostKey& key);

}  // namespace settings
