// The question a batch asks when a file's target exists.
#include "transfer/conflict_dialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"
#include "platform/toolkit/dialog_wait.h"
#include "remote/file_details.h"

namespace transfer {

namespace {

// A file without a known size is described as unknown altogether, even when its date is known.
QString conflictFileLine(const std::optional<std::uint64_t>& size,
                         const std::optional<std::int64_t>& modified) {
  if (!size) return QStringLiteral("size unknown");
  // The time is in seconds since 1970, read as UTC; a missing one becomes an invalid QDateTime,
  // which is passed on in place of a date.
  const QDateTime date = modified ? QDateTime::fromSecsSinceEpoch(*modified, Qt::UTC) : QDateTime();
  return remote::describeFile(static_cast<qint64>(*size), date);
}

QString conflictNameOf(const std::string& path) {
  return readableName(withReplacementMarks(lastNameOf(fromAnsi(path))));
}

}  // namespace

QString conflictText(const ConflictQuestion& question) {
  const bool download = question.direction == Direction::Download;
  // A single arg() call with all five texts fills the markers in one pass. Chained calls would
  // search the text already filled in, so a file named "a%2.txt" would have its "%2" replaced as
  // well.
  return QStringLiteral("\"%1\" already exists %2.\nThere: %3\n%4: %5")
      .arg(conflictNameOf(question.target),
           download ? QStringLiteral("in the local folder") : QStringLiteral("on the server"),
           conflictFileLine(question.targetSize, question.targetModified),
           download ? QStringLiteral("Downloading") : QStringLiteral("Uploading"),
           conflictFileLine(question.sourceSize, question.sourceModified));
}

ConflictDialog::ConflictDialog(QWidget* owner, const ConflictQuestion& question)
    : QDialog(owner), text_(conflictText(question)) {
  setWindowTitle(QStringLiteral("Vantreo"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(text_, this));
  sameForTheRest_ = new QCheckBox(QStringLiteral("&Do the same for the rest of this batch"), this);
  layout->addWidget(sameForTheRest_);
  auto* buttons = new QDialogButtonBox(this);
  layout->addWidget(buttons);
  setLayout(layout);
  // Each button has the ActionRole, for which the button box emits neither accepted nor rejected,
  // so the click handler has to close the dialog itself. It captures `choice` by value because the
  // parameter is gone by the time of the click.
  const auto add = [&](const QString& caption, ConflictChoice choice) {
    QPushButton* button = buttons->addButton(caption, QDialogButtonBox::ActionRole);
    connect(button, &QPushButton::clicked, this, [this, choice] {
      // Stored before accept() ends the wait, since ask() reads the choice as soon as the wait is
      // over.
      choice_ = choice;
      accept();
    });
    return button;
  };
  add(QStringLiteral("&Overwrite"), ConflictChoice::Overwrite);
  add(QStringLiteral("Overwrite if the source is &newer"), ConflictChoice::OverwriteIfNewer);
  // Enter presses the default button while no other button has the focus, so a hasty Enter leaves
  // the existing file alone.
  add(QStringLiteral("&Skip"), ConflictChoice::Skip)->setDefault(true);
  add(QStringLiteral("&Rename"), ConflictChoice::Rename);
  add(QStringLiteral("Res&ume"), ConflictChoice::Resume);
  // Escape and the close button reject: the file is skipped.
  connect(this, &QDialog::rejected, this, [this] { choice_ = ConflictChoice::Skip; });
}

// The tick counts however the dialog was closed: Escape with the box ticked gives Skip for the
// rest of the batch too.
ConflictAnswer ConflictDialog::answer() const {
  return {choice_, sameForTheRest_->isChecked()};
}

ConflictAnswer ConflictDialog::ask(QWidget* owner, const ConflictQuestion& question,
                                   const std::function<void(QDialog&)>& onShown) {
  ConflictDialog dialog(owner, question);
  // Raised and given the focus: a question the user can't see holds the batch for ever.
  toolkit::showAndWait(dialog, [&onShown](QDialog& shown) {
    shown.raise();
    shown.activateWindow();
    // Called last, as it may answer and close the dialog at once. Calling an empty std::function
    // would throw, hence the test.
    if (onShown) onShown(shown);
  });
  return dialog.answer();
}

}  // namespace transfer
