// The line editor over an item view's row, for renaming in place.
#include "platform/toolkit/in_place_editor.h"

#include <QKeyEvent>

namespace toolkit {

InPlaceEditor* InPlaceEditor::open(QAbstractItemView* view, const QRect& rect,
                                   const QString& text) {
  if (InPlaceEditor* earlier = openOver(view)) earlier->finish(Outcome::Leave);
  return new InPlaceEditor(view, rect, text);
}

InPlaceEditor* InPlaceEditor::openOver(const QAbstractItemView* view) {
  for (auto* editor : view->viewport()->findChildren<InPlaceEditor*>(Qt::FindDirectChildrenOnly))
    if (!editor->finished_) return editor;
  return nullptr;
}

InPlaceEditor::InPlaceEditor(QAbstractItemView* view, const QRect& rect, const QString& text)
    : QLineEdit(text, view->viewport()), view_(view) {
  // At least as wide as a short name needs, however narrow the row's text is.
  const int width = std::max(rect.width(), fontMetrics().averageCharWidth() * 16);
  setGeometry(rect.x(), rect.y(), std::min(width, view->viewport()->width() - rect.x()),
              std::max(rect.height(), sizeHint().height()));
  selectAll();
  show();
  setFocus(Qt::OtherFocusReason);
}

void InPlaceEditor::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      finish(Outcome::Accept);
      return;
    case Qt::Key_Escape:
      finish(Outcome::Leave);
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

// A popup (the editor's own context menu, an input method's) takes the focus for a moment, and
// another window may be looked at meanwhile, without ending the edit; a click or Tab elsewhere
// in the window ends it.
void InPlaceEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
    finish(Outcome::Leave);
}

void InPlaceEditor::finish(Outcome outcome) {
  if (finished_) return;
  finished_ = true;
  const QString edited = text();
  hide();
  if (view_->isVisible()) view_->setFocus(Qt::OtherFocusReason);
  deleteLater();
  if (outcome == Outcome::Accept) emit accepted(edited);
}

}  // namespace toolkit
