// Bringing the login panel in front of the browser.
#include "session/login_panel.h"

#include "window/fmPellomar.h"

namespace session {

void LoginPanel::bringToFront() {
  window_.Picture1->show();
  window_.Picture1->raise();
  window_.Check2->raise();
  window_.Check3->raise();
}

}  // namespace session
