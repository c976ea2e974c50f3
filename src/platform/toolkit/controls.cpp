// The plain controls: text box, check boxes, option and command buttons, panel, label, line.
#include "platform/toolkit/controls.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/toolkit/twips.h"

namespace toolkit {

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {}

void TextBox::setPasswordChar(QChar mask) {
  setEchoMode(QLineEdit::Password);
  setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(mask.unicode()));
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {}

PushCheckBox::PushCheckBox(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setCheckable(true);
}

OptionButton::OptionButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent) {
  connect(this, &QRadioButton::toggled, this, [this](bool isSelected) {
    if (isSelected) emit selected();
  });
}

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

// A picture box is opaque: its own colour where its picture does not reach. Qt then paints
// nothing of what lies under it, such as the browser under the login panel at start-up.
PictureBox::PictureBox(QWidget* parent, Border border) : QWidget(parent), border_(border) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRegion uncovered = event->region() - QRect(QPoint(0, 0), picture_.size());
  for (const QRect& part : uncovered) painter.fillRect(part, palette().window());
  if (!picture_.isNull()) painter.drawPixmap(0, 0, picture_);
  if (border_ == Border::Single) {
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

Label::Label(const QString& caption, QWidget* parent, Background background)
    : QLabel(caption, parent) {
  setAutoFillBackground(background == Background::Opaque);
}

Line::Line(QWidget* parent, int x1, int y1, int x2, int y2)
    : QWidget(parent),
      from_(twipsToPixels(x1), twipsToPixels(y1)),
      to_(twipsToPixels(x2), twipsToPixels(y2)) {
  setGeometry(QRect(from_, to_).normalized().adjusted(0, 0, 1, 1));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawLine(from_ - pos(), to_ - pos());
}

}  // namespace toolkit
