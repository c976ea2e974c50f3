// Whether a local folder can be listed.
#pragma once

#include <QString>

namespace toolkit {

// True when `path` is a folder whose entries can be read. QDir lists an unreadable folder as
// empty, and permission bits alone cannot answer (ACLs, root, network file systems): opendir
// asks the kernel itself, and refuses anything that is not a folder.
bool canReadFolder(const QString& path);

}  // namespace toolkit
