// Mapping a tree path to the server directory that it names.
#pragma once

#include <QString>

namespace remote {

// A path holding the server text loses its first serverText.size() characters, wherever the
// text was found, and the rest is taken below the login directory; an empty result is the
// login directory itself ("/" when unknown). A path without the server text is returned
// unchanged.
QString serverDirectory(const QString& path, const QString& serverText,
                        const QString& loginDirectory);

}  // namespace remote
