// What the window lends the classes of its subsystems: the named routines they call and the
// session facts they read. The controls they work on are handed to each class on its own, so
// no class holds the whole window.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/inet/wininet.h"
#include "progress/worker_wininet.h"
#include "session/server_connection.h"

namespace session {

// The facts are references to the window's own members, read-only here: the window's handlers
// are the only writers, so each read sees the state the last handler left.
struct WindowRoutines {
  const bool& bConnected;
  const inet::HINTERNET& hOpen;
  const inet::HINTERNET& hConnect;
  const inet::DWORD& dwTransferType;
  const QStringList& colNames;
  const QList<qint32>& colAttrs;
  // The connection Connect made; empty (not connected()) while there is none.
  const ServerConnection& connection;
  // The library as the handlers call it: off the window's thread, behind a progress dialog.
  progress::WorkerWinInet& networkWorker;

  std::function<void(const inet::DWORD& dError, const QString& szCallFunction)> ErrorOut;
  std::function<bool(const QString& path)> ChangeRemoteDir;
  std::function<bool(const QString& path)> ListRemoteDir;
  std::function<void(const QString& parentPath)> AddListingToTree;
};

}  // namespace session
