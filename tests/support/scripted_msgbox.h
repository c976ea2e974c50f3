// A message box for tests: records every box and answers from a script.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "platform/toolkit/message_box.h"

class ScriptedMsgBox {
 public:
  struct Shown {
    QString text;
    toolkit::MsgButtons buttons;
  };

  // Answers for the coming Yes/No boxes, in order; when the script runs out the answer is No.
  void answer(std::initializer_list<toolkit::MsgAnswer> answers);
  toolkit::MsgBoxFunction function();
  QStringList texts() const;
  // Answers for the coming input boxes, in order; nullopt is Cancel, and so is every box once
  // the script has run out.
  void type(std::initializer_list<std::optional<QString>> answers);
  toolkit::InputBoxFunction inputFunction();
  QStringList prompts;  // of every input box shown
  void clear() { shown.clear(); }

  std::vector<Shown> shown;
  // Called after each box is recorded, for tests that look at the world while a box is up.
  std::function<void(const QString&)> onShow;

 private:
  std::deque<toolkit::MsgAnswer> script_;
  struct Typed {
    bool cancel = false;
    QString text;
  };
  std::deque<Typed> typed_;
};
