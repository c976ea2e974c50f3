// The session folder's objects that the window's routines call, held by the window as one.
#pragma once

#include "platform/inet/wininet.h"
#include "platform/toolkit/message_box.h"
#include "session/error_report.h"
#include "session/login_panel.h"
#include "session/server_keys.h"
#include "session/transfer_types.h"
#include "session/trust.h"

class fmPellomar;

namespace session {

struct Subsystem {
  Subsystem(inet::WinInet& inet, const toolkit::MsgBoxFunction& msgBox, fmPellomar& window)
      : trust(inet, msgBox),
        errorReport(inet, msgBox),
        loginPanel(window),
        serverKeys(trust, msgBox),
        transferTypes(window) {}

  Trust trust;
  ErrorReport errorReport;
  LoginPanel loginPanel;
  ServerKeys serverKeys;
  TransferTypes transferTypes;
};

}  // namespace session
