// A line editor over one row of an item view: how a name is changed in place.
#pragma once

#include <QAbstractItemView>
#include <QLineEdit>

namespace toolkit {

// Enter hands the text on through `accepted` once the editor has closed; Escape, or the focus
// going elsewhere, closes it without. A view has at most one editor: opening another closes
// the first without. The editor deletes itself once closed.
class InPlaceEditor : public QLineEdit {
  Q_OBJECT

 public:
  // Opens over `rect` of the view's viewport holding `text`, all of it selected, with the focus.
  static InPlaceEditor* open(QAbstractItemView* view, const QRect& rect, const QString& text);
  // The editor open over the view, or null.
  static InPlaceEditor* openOver(const QAbstractItemView* view);

 signals:
  void accepted(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  InPlaceEditor(QAbstractItemView* view, const QRect& rect, const QString& text);
  enum class Outcome { Accept, Leave };
  void finish(Outcome outcome);

  QAbstractItemView* view_;
  bool finished_ = false;
};

}  // namespace toolkit
