// The question a batch asks when a file's target exists.
#pragma once

#include <QDialog>
#include <functional>

#include "transfer/batch_engine.h"

class QCheckBox;

namespace transfer {

// Overwrite, Overwrite if the source is newer, Skip, Rename or Resume, and a tick to answer the
// rest of the batch's conflicts alike. Escape and closing the dialog skip the file: nothing is
// lost.
class ConflictDialog : public QDialog {
  Q_OBJECT

 public:
  ConflictDialog(QWidget* owner, const ConflictQuestion& question);

  // Shows the dialog and waits for the answer in an event loop of its own. `onShown` (for tests)
  // is called with the dialog once it shows, and may answer it at once.
  static ConflictAnswer ask(QWidget* owner, const ConflictQuestion& question,
                            const std::function<void(QDialog&)>& onShown = {});

  ConflictAnswer answer() const;
  // The question's text, as shown.
  QString text() const { return text_; }

 private:
  QString text_;
  QCheckBox* sameForTheRest_;
  ConflictChoice choice_ = ConflictChoice::Skip;
};

// "\"report.pdf\" already exists in the local folder.\nThere: 3.4 MiB, 2026-12-16 11:20\n
// Downloading: ..." for a question.
QString conflictText(const ConflictQuestion& question);

}  // namespace transfer
