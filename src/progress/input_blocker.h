// Keeps the user's clicks and keys away from a window while a library call runs for it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace progress {

// While it lives, mouse buttons, wheel and keys aimed at `window` or its children are dropped,
// not queued: a click made while the window waits must not run a handler afterwards. Paint,
// move, minimise and the desktop's close request still reach the window.
class InputBlocker : public QObject {
 public:
  explicit InputBlocker(QWidget* window);
  ~InputBlocker() override;
  InputBlocker(const InputBlocker&) = delete;
  InputBlocker& operator=(const InputBlocker&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace progress
