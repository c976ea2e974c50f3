// The permissions editor: check boxes and octal digits that follow each other.
#include "platform/toolkit/permissions_editor.h"

#include <QGridLayout>
#include <QLabel>
#include <QRegularExpressionValidator>

namespace toolkit {

namespace {

// Shows one mode as nine check boxes and an octal field, with mode_ as the value both sides
// follow. A user's change on either side updates mode_, then the other side, then emits
// modeChanged; setMode updates both without that signal. Updates don't echo back, because boxes
// are set with their signals blocked and the field is listened to through textEdited, which
// setText doesn't emit.
constexpr int kLowBits = 0777;
constexpr int kAllBits = 07777;
const std::array<const char*, 3> kWhoNames{"Owner", "Group", "Others"};
const std::array<const char*, 3> kWhatNames{"Read", "Write", "Execute"};

// Places run row by row from the owner's read: place 0 is 0400, place 5 (group, execute) is 010
// and place 8 is 01.
int bitAt(std::size_t place) {
  return 0400 >> place;
}

}  // namespace

PermissionsEditor::PermissionsEditor(QWidget* parent)
    : QWidget(parent), octal_(new QLineEdit(this)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  for (std::size_t what = 0; what < kWhatNames.size(); ++what)
    grid->addWidget(new QLabel(QString::fromLatin1(kWhatNames[what]), this), 0, int(what) + 1);
  for (std::size_t who = 0; who < kWhoNames.size(); ++who) {
    grid->addWidget(new QLabel(QString::fromLatin1(kWhoNames[who]), this), int(who) + 1, 0);
    for (std::size_t what = 0; what < kWhatNames.size(); ++what) {
      QCheckBox*& box = boxes_[who * 3 + what];
      box = new QCheckBox(this);
      box->setAccessibleName(QStringLiteral("%1 %2").arg(QString::fromLatin1(kWhoNames[who]),
                                                         QString::fromLatin1(kWhatNames[what])));
      grid->addWidget(box, int(who) + 1, int(what) + 1);
      connect(box, &QCheckBox::toggled, this, &PermissionsEditor::boxToggled);
    }
  }
  grid->addWidget(new QLabel(QStringLiteral("Octal"), this), 4, 0);
  octal_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-7]{1,4}"), this));
  octal_->setAccessibleName(QStringLiteral("Octal"));
  grid->addWidget(octal_, 4, 1, 1, 3);
  connect(octal_, &QLineEdit::textEdited, this, &PermissionsEditor::octalEdited);
  checkBoxesFor(0);
}

// Null unless `bit` is exactly one of the nine low bits: 04000 or 0600 finds no box.
QCheckBox* PermissionsEditor::box(int bit) const {
  for (std::size_t place = 0; place < boxes_.size(); ++place)
    if (bitAt(place) == bit) return boxes_[place];
  return nullptr;
}

void PermissionsEditor::setMode(int mode) {
  mode_ = mode & kAllBits;
  checkBoxesFor(mode_);
  octal_->setText(QStringLiteral("%1").arg(mode_, 3, 8, QLatin1Char('0')));
}

void PermissionsEditor::boxToggled() {
  // The bits without a box are carried over: unchecking the owner's write turns 04755 into 04555.
  int bits = mode_ & ~kLowBits;
  for (std::size_t place = 0; place < boxes_.size(); ++place)
    if (boxes_[place]->isChecked()) bits |= bitAt(place);
  if (bits == mode_) return;
  mode_ = bits;
  octal_->setText(QStringLiteral("%1").arg(mode_, 3, 8, QLatin1Char('0')));
  emit modeChanged(mode_);
}

// Digits being typed count once they make a mode; the boxes follow at once.
void PermissionsEditor::octalEdited(const QString& text) {
  bool read = false;
  const int mode = text.toInt(&read, 8);
  // The field's own text is left alone while typing, so entering 755 from mode 0 announces 07, 075
  // and 0755 in turn.
  if (!read || text.isEmpty() || mode == mode_) return;
  mode_ = mode & kAllBits;
  checkBoxesFor(mode_);
  emit modeChanged(mode_);
}

void PermissionsEditor::checkBoxesFor(int mode) {
  for (std::size_t place = 0; place < boxes_.size(); ++place) {
    // Unblocked, the first box to change would run boxToggled, which would rebuild mode_ from
    // boxes only partly updated.
    const QSignalBlocker quiet(boxes_[place]);
    boxes_[place]->setChecked((mode & bitAt(place)) != 0);
  }
}

}  // namespace toolkit
