// What the window takes from the world outside it; tests swap what they cannot drive for real.
#pragma once

#include <QString>
#include <chrono>
#include <functional>

#include "platform/inet/wininet.h"
#include "platform/toolkit/drive_list.h"
#include "platform/toolkit/message_box.h"
#include "progress/progress_dialog.h"
#include "session/keep_alive.h"

class QDialog;

namespace settings {
class PasswordKeyring;
}

// The outside world the window works with; tests swap what they cannot drive for real.
struct WindowServices {
  inet::WinInet* inet = nullptr;
  toolkit::MsgBoxFunction msgBox;      // empty: the real message box
  toolkit::InputBoxFunction inputBox;  // empty: the real input box
  std::function<void()> endNow;        // ends the program without the unload path
  toolkit::DrivesProvider drives = toolkit::systemDrives;
  QString startFolder;  // where the local lists start; empty: the home folder
  // Where the saved password is kept; none (null): sealed in Menu.dat under the key file.
  settings::PasswordKeyring* keyring = nullptr;
  // How often an idle connection is kept from the server's idle time-out.
  std::chrono::milliseconds keepAliveInterval = session::KeepAlive::kInterval;
  // Called with each dialog a batch shows (progress, conflict, connections); for tests.
  std::function<void(QDialog&)> batchDialogShown;
  // Called with each progress dialog a single library call shows; for tests.
  std::function<void(progress::ProgressDialog&)> progressDialogShown;
};
