// A node's address as a URL to paste elsewhere.
#pragma once

#include <QString>

#include "platform/toolkit/tree_view.h"
#include "session/server_connection.h"

namespace remote {

// "ftp://user@host:port/path" (ftps:// for implicit TLS; "sftp://user@host:port/~/path" over
// SFTP, whose URL paths are absolute), never with the password: the path below the login
// folder, as ftp URLs and our own server field take it, each name's bytes as the server listed
// them, percent-encoded ("/" inside a name too); a folder's ends in "/".
// Without a user name (an anonymous log-in) there is no "user@".
QString addressOf(const toolkit::TreeNode& node, const session::ServerConnection& connection);

// Puts the node's address on the clipboard.
void copyAddress(const toolkit::TreeNode& node, const session::ServerConnection& connection);

}  // namespace remote
