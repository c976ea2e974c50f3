// The message box seam: every box the window shows goes through one function.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace toolkit {

enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

using MsgBoxFunction = std::function<MsgAnswer(const QString& text, MsgButtons buttons)>;

constexpr const char* kAppTitle = "Vantreo";

// Production: a modal box titled "Vantreo", without icon; Yes is the default of Yes/No.
MsgAnswer showMessageBox(QWidget* parent, const QString& text, MsgButtons buttons);

}  // namespace toolkit
