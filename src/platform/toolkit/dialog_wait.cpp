// A modal dialog shown and waited for in an event loop of its own.
#include "platform/toolkit/dialog_wait.h"

#include <QEventLoop>

namespace toolkit {

void showAndWait(QDialog& dialog, const std::function<void(QDialog&)>& onShown) {
  dialog.setModal(true);
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.show();
  if (onShown) onShown(dialog);
  if (dialog.isVisible()) loop.exec();
}

}  // namespace toolkit
