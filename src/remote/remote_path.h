// Mapping a tree path to the server directory that it names.
#pragma once

#include <QString>

#include "platform/text/shown_text.h"
#include "platform/toolkit/tree_view.h"

namespace remote {

// A path that starts with the server text loses it, and the rest is taken below the login
// directory; an empty result is the login directory itself ("/" when unknown). Any other path
// is returned unchanged.
QString serverDirectory(const QString& path, const QString& serverText,
                        const QString& loginDirectory);

// The tree path of a server directory at or below the login directory: the way back of
// serverDirectory. Empty for a directory elsewhere, which no node stands for.
QString treePathOf(const QString& directory, const QString& serverText,
                   const QString& loginDirectory);

// A name a user may give a file or folder: not empty, "." or "..", and without "/" or any
// control character (a line end or NUL would end the command that carries it).
bool isPlainName(const QString& name);
// What refuses a name that isPlainName refuses, for a message.
QString plainNameRule(const QString& name);

// A node's name in its folder: its path without its parent's path and "/" (a listed name may
// itself hold a "/"). The whole text at the top level.
QString nameOf(const toolkit::TreeNode& node);

}  // namespace remote
