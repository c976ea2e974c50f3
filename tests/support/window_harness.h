// The real window, offscreen, in a fresh working directory, with a scripted message box.
#pragma once

#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "support/scripted_msgbox.h"
#include "support/temp_workdir.h"
#include "support/tree_probe.h"
#include "window/fmPellomar.h"

class WindowHarness {
 public:
  // The window is built on `inet`; drives default to the working directory's folder alone.
  // Without a keyring the saved password goes into the sealed field, as on a machine with no
  // Secret Service: the tests never reach the desktop's own keyring. The local lists start in
  // the working directory unless `startFolder` says otherwise (an empty text: the program's own
  // choice, the home folder).
  // `keepAliveInterval` shortens the keep-alive's for tests of the server's idle time-out.
  explicit WindowHarness(
      inet::WinInet& inet, toolkit::DrivesProvider drives = {},
      settings::PasswordKeyring* keyring = nullptr,
      std::optional<QString> startFolder = std::nullopt,
      std::chrono::milliseconds keepAliveInterval = session::KeepAlive::kInterval);
  ~WindowHarness();

  // Form_Load, then show, as the program starts.
  void start();
  fmPellomar& window() { return *window_; }
  fmPellomar* operator->() { return window_.get(); }

  // Types the login and presses Connect.
  void connect(const QString& server, const QString& user, const QString& password);
  // Selects the node keyed `path` and double-clicks it on the tree's viewport.
  void doubleClickNode(const QString& path);
  // Immediate children of the node keyed `path`, as "name:image".
  QStringList childrenOf(const QString& path);
  // The remote tree's model is checked by Qt's tester from the start; timings stop it, as the
  // tester walks every row at every change.
  void leaveTreeUnchecked() { treeCheck_.reset(); }

  TempWorkDir workDir;
  ScriptedMsgBox boxes;
  int endNowCalls = 0;
  // Called with each dialog a batch shows, when set.
  std::function<void(QDialog&)> batchDialogs;
  // Called with each progress dialog a single library call shows, when set.
  std::function<void(progress::ProgressDialog&)> progressDialogs;

 private:
  std::unique_ptr<fmPellomar> window_;
  std::optional<ModelCheck> treeCheck_;
};
