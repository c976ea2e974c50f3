// A message box for tests: records every box and answers from a script.
#include "support/scripted_msgbox.h"

// Hands out callbacks that stand in for real message and input boxes: each records what it was
// asked, then takes the next answer from a queue filled beforehand. The callbacks point back to
// this object, so it must outlive them.
void ScriptedMsgBox::answer(std::initializer_list<toolkit::MsgAnswer> answers) {
  script_.insert(script_.end(), answers.begin(), answers.end());
}

toolkit::MsgBoxFunction ScriptedMsgBox::function() {
  return [this](const QString& text, toolkit::MsgButtons buttons) {
    shown.push_back({text, buttons});
    if (onShow) onShow(text);
    // An Ok box takes nothing from the script: with Yes queued, an Ok box followed by a Yes/No box
    // gives Ok, then Yes.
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

void ScriptedMsgBox::type(std::initializer_list<std::optional<QString>> answers) {
  for (const std::optional<QString>& answer : answers)
    typed_.push_back({!answer.has_value(), answer.value_or(QString())});
}

toolkit::InputBoxFunction ScriptedMsgBox::inputFunction() {
  return [this](const QString& prompt, const QString&) -> std::optional<QString> {
    prompts << prompt;
    if (typed_.empty()) return std::nullopt;
    const Typed next = typed_.front();
    typed_.pop_front();
    if (next.cancel) return std::nullopt;
    return next.text;
  };
}
