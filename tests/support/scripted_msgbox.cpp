// A message box for tests: records every box and answers from a script.
#include "support/scripted_msgbox.h"

void ScriptedMsgBox::answer(std::initializer_list<toolkit::MsgAnswer> answers) {
  script_.insert(script_.end(), answers.begin(), answers.end());
}

toolkit::MsgBoxFunction ScriptedMsgBox::function() {
  return [this](const QString& text, toolkit::MsgButtons buttons) {
    shown.push_back({text, buttons});
    if (onShow) onShow(text);
    if (buttons == toolkit::MsgButtons::Ok) return toolkit::MsgAnswer::Ok;
    if (script_.empty()) return toolkit::MsgAnswer::No;
    const toolkit::MsgAnswer next = script_.front();
    script_.pop_front();
    return next;
  };
}

QStringList ScriptedMsgBox::texts() const {
  QStringList result;
  for (const Shown& box : shown) result << box.text;
  return result;
}
