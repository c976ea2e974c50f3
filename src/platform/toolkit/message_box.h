// The message box seam: every box the window shows goes through one function.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace toolkit {

// ResumeStartOver: "&Resume" (the default, answered Yes), "&Start over" (No) and "Cancel".
enum class MsgButtons { Ok, YesNo, ResumeStartOver };
enum class MsgAnswer { Ok, Yes, No, Cancel };

using MsgBoxFunction = std::function<MsgAnswer(const QString& text, MsgButtons buttons)>;

constexpr const char* kAppTitle = "Vantreo";

// Production: a modal box titled "Vantreo", without icon; Yes is the default of Yes/No.
MsgAnswer showMessageBox(QWidget* parent, const QString& text, MsgButtons buttons);

}  // namespace toolkit
