// Bringing the login panel in front of the browser.
#include "session/login_panel.h"

#include <QWidget>

namespace session {

void LoginPanel::bringToFront() {
  panel_.show();
  panel_.raise();
  for (QWidget* widget : above_) widget->raise();
}

}  // namespace session
