// A drop as the desktop delivers it: a drag entering a widget, then the drop, through events.
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace droptest {

// Enters `target` with `data` at `point` and drops it there; whether the drop was taken. The
// work a drop starts runs from the event loop afterwards: run it with QCoreApplication::
// processEvents().
inline bool dropOn(QWidget* target, QPoint point, const QMimeData& data) {
  QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// A text/uri-list as a file manager writes it.
inline void setUriList(QMimeData& data, const QByteArray& list) {
  data.setData(QStringLiteral("text/uri-list"), list);
}

}  // namespace droptest
