// Keeps the user's clicks and keys away from a window while a library call runs for it.
#include "progress/input_blocker.h"

#include <QCoreApplication>
#include <QEvent>

namespace progress {

namespace {

// Paint, timer and other types not listed give false, so the window keeps redrawing while blocked.
bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputBlocker::InputBlocker(QWidget* window) : window_(window) {
  // Qt sends input straight to the child widget concerned, so a filter on the window alone would
  // miss it.
  if (window_) QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
  if (window_) QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
  // The widget check must precede the cast below, since an application filter also sees events for
  // non-widgets.
  if (!window_ || !isUserInput(event->type()) || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // True swallows the event. isAncestorOf stops at window boundaries, so a dialog parented to this
  // window still takes input.
  return widget == window_ || window_->isAncestorOf(widget);
}

}  // namespace progress
