// The number of connections a batch may use, as the user sets it.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QSpinBox;

namespace transfer {

// A spin box of 1-10 with OK and Cancel.
class ConnectionsDialog : public QDialog {
  Q_OBJECT

 public:
  ConnectionsDialog(QWidget* owner, int current);

  // Shows the dialog and waits in an event loop of its own; the number on OK, none on Cancel.
  // `onShown` (for tests) is called with the dialog once it shows, and may answer it at once.
  static std::optional<int> ask(QWidget* owner, int current,
                                const std::function<void(QDialog&)>& onShown = {});

 private:
  QSpinBox* number_;
};

}  // namespace transfer
