// A modal dialog shown and waited for in an event loop of its own.
#pragma once

#include <QDialog>
#include <functional>

namespace toolkit {

// Shows `dialog` modal and returns once it is finished. `onShown` (for tests) is called with the
// dialog once it shows, and may finish it at once. Not exec(): an answer given while the dialog
// shows would leave exec's loop waiting for ever.
void showAndWait(QDialog& dialog, const std::function<void(QDialog&)>& onShown = {});

}  // namespace toolkit
