// The plain controls the window is built from: thin Qt classes with the behaviour the handlers rely
// on.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace toolkit {

class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(QWidget* parent);
  // Shows every character as `mask` and keeps input methods away from the text.
  void setPasswordChar(QChar mask);
};

// Its click event is Qt's toggled: raised on every change of value, whether the user clicked or
// code set it.
class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit CheckBox(QWidget* parent);
  int value() const { return isChecked() ? 1 : 0; }
  void setValue(int value) { setChecked(value != 0); }
};

// A check box drawn as a push button: each click toggles pressed and raised, so each click
// raises toggled, its click event.
class PushCheckBox : public QPushButton {
  Q_OBJECT
 public:
  PushCheckBox(const QString& caption, QWidget* parent);
  int value() const { return isChecked() ? 1 : 0; }
  void setValue(int value) { setChecked(value != 0); }
};

// Its click event is `selected`: raised whenever it becomes selected, from the user or from
// code, and not when another button of its group takes the selection from it.
class OptionButton : public QRadioButton {
  Q_OBJECT
 public:
  OptionButton(const QString& caption, QWidget* parent);
  bool value() const { return isChecked(); }
  void setValue(bool selected) { setChecked(selected); }

 signals:
  void selected();
};

// Its click event is Qt's clicked.
class CommandButton : public QPushButton {
  Q_OBJECT
 public:
  CommandButton(const QString& caption, QWidget* parent);
};

enum class Border { None, Single };

// A panel that holds controls and draws a picture unscaled from its top-left corner.
class PictureBox : public QWidget {
  Q_OBJECT
 public:
  PictureBox(QWidget* parent, Border border);
  void setPicture(const QPixmap& picture);
  QPixmap picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
  Border border_;
};

enum class Background { Transparent, Opaque };

class Label : public QLabel {
  Q_OBJECT
 public:
  Label(const QString& caption, QWidget* parent, Background background);
};

// A straight line between two points of its container, given in twips.
class Line : public QWidget {
  Q_OBJECT
 public:
  Line(QWidget* parent, int x1, int y1, int x2, int y2);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPoint from_;
  QPoint to_;
};

}  // namespace toolkit
