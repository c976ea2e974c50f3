// The login panel: in front of the browser whenever no server is connected.
#pragma once

class fmPellomar;

namespace session {

class LoginPanel {
 public:
  explicit LoginPanel(fmPellomar& window) : window_(window) {}

  // The panel in front again, above it only the window's own buttons ("X" and "_").
  void bringToFront();

 private:
  fmPellomar& window_;
};

}  // namespace session
