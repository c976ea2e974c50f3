// The number of connections a batch may use, as the user sets it.
#include "transfer/connections_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include "platform/toolkit/dialog_wait.h"
#include "transfer/batch_engine.h"

namespace transfer {

ConnectionsDialog::ConnectionsDialog(QWidget* owner, int current) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Vantreo"));
  auto* layout = new QFormLayout(this);
  number_ = new QSpinBox(this);
  // The range comes before the value because setValue() clamps to the range in force: with 1-10, a
  // `current` of 25 shows as 10. Set the other way round, the value would first be clamped to the
  // spin box's default range.
  number_->setRange(BatchSettings::kMinConnections, BatchSettings::kMaxConnections);
  number_->setValue(current);
  layout->addRow(QStringLiteral("&Connections for many files at once:"), number_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<int> ConnectionsDialog::ask(QWidget* owner, int current,
                                          const std::function<void(QDialog&)>& onShown) {
  ConnectionsDialog dialog(owner, current);
  toolkit::showAndWait(dialog, onShown);
  // Escape and the close button reject just as Cancel does, so they also give no number.
  if (dialog.result() != QDialog::Accepted) return std::nullopt;
  // Takes in digits typed but not yet committed, so that value() matches what the field shows.
  dialog.number_->interpretText();
  return dialog.number_->value();
}

}  // namespace transfer
