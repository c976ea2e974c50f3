// The number of connections a batch may use, as the user sets it.
#include "transfer/connections_dialog.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QSpinBox>

#include "transfer/batch.h"

namespace transfer {

ConnectionsDialog::ConnectionsDialog(QWidget* owner, int current) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Vantreo"));
  auto* layout = new QFormLayout(this);
  number_ = new QSpinBox(this);
  number_->setRange(BatchSettings::kMinConnections, BatchSettings::kMaxConnections);
  number_->setValue(current);
  layout->addRow(QStringLiteral("&Connections for many files at once:"), number_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Not exec(): an answer given while the dialog shows (a test's) would leave exec's loop waiting
// for ever.
std::optional<int> ConnectionsDialog::ask(QWidget* owner, int current,
                                          const std::function<void(QDialog&)>& onShown) {
  ConnectionsDialog dialog(owner, current);
  dialog.setModal(true);
  QEventLoop loop;
  connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.show();
  if (onShown) onShown(dialog);
  if (dialog.isVisible()) loop.exec();
  if (dialog.result() != QDialog::Accepted) return std::nullopt;
  dialog.number_->interpretText();
  return dialog.number_->value();
}

}  // namespace transfer
