// The production message box and input box.
#include "platform/toolkit/message_box.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace toolkit {

// Asks the user through Qt's modal dialogs and turns each result into a plain value: a MsgAnswer
// for a box of buttons, an optional string for a line of text. Each function blocks until its
// dialog closes and keeps nothing between calls.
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
    // The return value of exec() doesn't identify buttons added by role, so the clicked one is
    // compared by pointer; Escape counts as Cancel.
    if (box.clickedButton() == resume) return MsgAnswer::Yes;
    return box.clickedButton() == startOver ? MsgAnswer::No : MsgAnswer::Cancel;
  }
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(buttons == MsgButtons::YesNoDefaultNo ? QMessageBox::No : QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

std::optional<QString> showInputBox(QWidget* parent, const QString& prompt,
                                    const QString& initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent, QString::fromLatin1(kAppTitle), prompt,
                                             QLineEdit::Normal, initial, &ok);
  // An empty line confirmed with OK comes back as an empty string, distinct from cancelling.
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace toolkit
