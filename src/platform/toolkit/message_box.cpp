// The production message box.
#include "platform/toolkit/message_box.h"

#include <QMessageBox>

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
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

}  // namespace toolkit
