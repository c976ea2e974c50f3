// Turning what the user picked in the window into a batch's request.
#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include "platform/toolkit/tree_view.h"
#include "transfer/batch_engine.h"

namespace transfer {

// The server directory a tree path names (remote::Folders::serverDirectory).
using ServerDirectoryOf = std::function<QString(const QString& treePath)>;

// Fetches the nodes, files as files and folders whole, into `localFolder`. A node below another
// of the list is left out: its folder brings it. Listed sizes and dates go with the files.
BatchRequest downloadRequest(const QList<toolkit::TreeNode>& nodes, const QString& localFolder,
                             const ServerDirectoryOf& serverDirectoryOf, inet::DWORD transferType);
// Sends the local files and folders (lossless paths) into the server folder `serverFolder`.
BatchRequest uploadRequest(const QStringList& localPaths, const QString& serverFolder,
                           inet::DWORD transferType);

}  // namespace transfer
