// The production message box.
#include "platform/toolkit/message_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace toolkit {

MsgAnswer showMessageBox(QWidget* parent, const QString& text, MsgButtons buttons) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromLatin1(kAppTitle));
  box.setIcon(QMessageBox::NoIcon);
  box.setText(text);
  if (buttons == MsgButtons::Ok) {
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MsgAnswer::Ok;
  }
  if (buttons == MsgButtons::ResumeStartOver) {
    QPushButton* resume = box.addButton(QStringLiteral("&Resume"), QMessageBox::YesRole);
    QPushButton* startOver = box.addButton(QStringLiteral("&Start over"), QMessageBox::NoRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(resume);
    box.exec();
    if (box.clickedButton() == resume) return MsgAnswer::Yes;
    return box.clickedButton() == startOver ? MsgAnswer::No : MsgAnswer::Cancel;
  }
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

}  // namespace toolkit
