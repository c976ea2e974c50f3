// The login panel: in front of the browser whenever no server is connected.
#pragma once

#include <initializer_list>
#include <vector>

class QWidget;

namespace session {

class LoginPanel {
 public:
  // `above`: the window's own buttons, which stay in front of the panel.
  LoginPanel(QWidget& panel, std::initializer_list<QWidget*> above)
      : panel_(panel), above_(above) {}

  // The panel in front again, above it only the window's own buttons ("X" and "_").
  void bringToFront();

 private:
  QWidget& panel_;
  std::vector<QWidget*> above_;
};

}  // namespace session
