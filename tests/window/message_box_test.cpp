// The production message box: the button each set of buttons answers Enter with.
#include "platform/toolkit/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

using toolkit::MsgAnswer;
using toolkit::MsgButtons;

// Enter in the box that shows, as soon as it shows: the box's default button answers.
MsgAnswer enterIn(MsgButtons buttons) {
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      QTest::keyClick(box, Qt::Key_Return);
  });
  poll.start(10);
  return toolkit::showMessageBox(nullptr, QStringLiteral("Delete \"a.txt\"?"), buttons);
}

// A question whose Yes destroys something keeps it when the user presses Enter at once.
TEST(MessageBox, EnterAnswersWithTheDefaultOfEachSetOfButtons) {
  const struct {
    MsgButtons buttons;
    MsgAnswer enter;
  } rows[] = {
      {MsgButtons::Ok, MsgAnswer::Ok},
      {MsgButtons::YesNo, MsgAnswer::Yes},
      {MsgButtons::YesNoDefaultNo, MsgAnswer::No},
      {MsgButtons::ResumeStartOver, MsgAnswer::Yes},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.buttons));
    EXPECT_EQ(enterIn(row.buttons), row.enter);
  }
}

}  // namespace
