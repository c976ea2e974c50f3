// What a drag carries between the window's lists and the desktop: local paths as file URLs, and
// the remote tree's node keys.
#pragma once

#include <QMimeData>
#include <QStringList>
#include <optional>

namespace toolkit {

// The desktop's format for files: one file:// URL a line, each path's bytes percent-encoded, so
// a name that is no UTF-8 (platform/text/escaped_utf8.h) travels byte for byte.
void setLocalPaths(QMimeData& data, const QStringList& paths);
// The lossless local paths of a text/uri-list of local files. None when the data has no such
// list, or when any of its URLs is not a local file: a drop of a web page or of another
// machine's file is refused whole rather than half done.
std::optional<QStringList> localPathsIn(const QMimeData& data);

// The remote tree's node keys, for a drop inside the window only.
inline constexpr const char* kTreeKeysFormat = "application/x-vantreo-tree-keys";
void setTreeKeys(QMimeData& data, const QStringList& keys);
// None when the data holds no keys.
std::optional<QStringList> treeKeysIn(const QMimeData& data);

}  // namespace toolkit
