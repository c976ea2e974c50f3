// The window's thread waiting for work done elsewhere, behind a progress dialog.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>

namespace progress {

// Waits in an event loop of its own until `done` holds, the window repainting meanwhile and
// the user's input to `owner` held off (InputBlocker). Every refresh period while `dialog` shows,
// `refresh` brings it up to date; the first time, `shown` (for tests; may be empty) is called.
// A single library call and a whole batch wait alike.
void waitBehindDialog(QWidget* owner, QDialog& dialog, const std::function<bool()>& done,
                      const std::function<void()>& refresh, const std::function<void()>& shown);

}  // namespace progress
