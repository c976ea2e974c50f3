// The server field's context menu: the usual editing items, and forgetting the server's key.
#pragma once

#include <QObject>
#include <functional>

#include "platform/toolkit/controls.h"

namespace session {

// The menu is a popup: it never holds the window's thread in a loop of its own.
class ServerFieldMenu : public QObject {
  Q_OBJECT

 public:
  ServerFieldMenu(toolkit::TextBox* field, std::function<void()> forgetKey);

 private:
  void showAt(const QPoint& point);

  toolkit::TextBox* field_;
  std::function<void()> forgetKey_;
};

}  // namespace session
