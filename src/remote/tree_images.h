// The keys of the remote tree's pictures: the tree's nodes carry them, and a node's key tells
// a folder (open or closed) from a file.
#pragma once

#include <QString>

namespace treeImage {

inline const QString kOpen = QStringLiteral("open");
inline const QString kClosed = QStringLiteral("closed");
inline const QString kLeaf = QStringLiteral("leaf");
inline const QString kRoot = QStringLiteral("root");
// A link not yet opened: drawn as a closed folder, it becomes a folder or a file when opened.
inline const QString kLink = QStringLiteral("link");

// A folder node not opened yet: a double-click lists it.
inline bool isClosedFolder(const QString& image) {
  return image == kClosed || image == kLink;
}

}  // namespace treeImage
