// The message box seam: every box the window shows goes through one function, and every
// question for a line of text through another.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace toolkit {

// YesNo has Yes as the default button; YesNoDefaultNo has No, for questions whose Yes deletes
// or replaces something that may be the only copy, so that Enter keeps it.
// ResumeStartOver: "&Resume" (the default, answered Yes), "&Start over" (No) and "Cancel".
enum class MsgButtons { Ok, YesNo, YesNoDefaultNo, ResumeStartOver };
enum class MsgAnswer { Ok, Yes, No, Cancel };

using MsgBoxFunction = std::function<MsgAnswer(const QString& text, MsgButtons buttons)>;

constexpr const char* kAppTitle = "Vantreo";

// Production: a modal box titled "Vantreo", without icon, with the buttons' default.
MsgAnswer showMessageBox(QWidget* parent, const QString& text, MsgButtons buttons);

// The text typed, or nullopt when the user cancelled.
using InputBoxFunction =
    std::function<std::optional<QString>(const QString& prompt, const QString& initial)>;

// Production: a modal one-line box titled "Vantreo" with OK and Cancel.
std::optional<QString> showInputBox(QWidget* parent, const QString& prompt, const QString& initial);

}  // namespace toolkit
