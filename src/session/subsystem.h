// The session folder's objects that the window's routines call, held by the window as one.
#pragma once

#include "platform/inet/wininet.h"
#include "platform/toolkit/message_box.h"
#include "session/error_report.h"
#include "session/keep_alive.h"
#include "session/login_panel.h"
#include "session/server_connection.h"
#include "session/server_keys.h"
#include "session/transfer_types.h"
#include "session/trust.h"
#include "session/window_routines.h"

namespace session {

// `library` is the FTP library itself, for what calls it off the window's thread. The window
// lends its routines and facts through `routinesFor`, given the connection value kept here.
struct Subsystem {
  Subsystem(inet::WinInet& inet, inet::WinInet& library, const toolkit::MsgBoxFunction& msgBox,
            LoginPanel loginPanel, TransferTypes transferTypes,
            std::chrono::milliseconds keepAliveInterval,
            const std::function<WindowRoutines(const ServerConnection&)>& routinesFor)
      : routines(routinesFor(connection)),
        trust(inet, msgBox),
        errorReport(inet, msgBox),
        loginPanel(std::move(loginPanel)),
        keepAlive(library, keepAliveInterval),
        serverKeys(trust, msgBox),
        transferTypes(transferTypes) {}

  ServerConnection connection;  // made by Connect, emptied by Disconnect
  WindowRoutines routines;      // what the other subsystems reach of the window
  Trust trust;
  ErrorReport errorReport;
  LoginPanel loginPanel;
  KeepAlive keepAlive;
  ServerKeys serverKeys;
  TransferTypes transferTypes;
};

}  // namespace session
