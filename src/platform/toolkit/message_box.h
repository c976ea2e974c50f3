// The message box seam: every box the window shows goes through one function, and every
// question for a line of text through another.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace toolkit {

// ResumeStartOver: "&Resume" (the default, answered Yes), "&Start over" (No) and "Cancel".
enum class MsgButtons { Ok, YesNo, ResumeStartOver };
enum class MsgAnswer { Ok, Yes, No, Cancel };

using MsgBoxFunction = std::function<MsgAnswer(const QString& text, MsgButtons buttons)>;

constexpr const char* kAppTitle = "Vantreo";

// Production: a modal box titled "Vantreo", without icon; Yes is the default of Yes/No.
MsgAnswer showMessageBox(QWidget* parent, const QString& text, MsgButtons buttons);

// The text typed, or nullopt when the user cancelled.
using InputBoxFunction =
    std::function<std::optional<QString>(const QString& prompt, const QString& initial)>;

// Production: a modal one-line box titled "Vantreo" with OK and Cancel.
std::optional<QString> showInputBox(QWidget* parent, const QString& prompt, const QString& initial);

}  // namespace toolkit
