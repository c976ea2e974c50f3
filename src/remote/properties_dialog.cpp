// The properties dialog: a listed entry's details and its permissions editor.
#include "remote/properties_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "platform/text/escaped_utf8.h"
#include "remote/file_details.h"
#include "remote/remote_path.h"

namespace remote {

namespace {

// Lays out a listed entry's facts as labelled rows above a permissions editor, with Apply and
// Close below. The constructor fills the rows, wires the buttons and ends in setMode, which the
// owner calls again once the server has accepted a change. Apply only emits the edited mode; the
// Permissions row keeps the old one until setMode comes. A negative mode stands for permissions
// that were not listed.
const QString kNotListed = QStringLiteral("not listed");

QString orNotListed(const QString& text) {
  return text.isEmpty() ? kNotListed : withReplacementMarks(readableName(text));
}

// One letter for each of the nine bits; a special bit shows in its execute place.
char permissionLetter(int mode, int place) {
  static constexpr char kLetters[] = "rwx";
  // Place 0 is the owner's read bit, 0400, and place 8 the others' execute bit, 0400 >> 8 = 0001.
  const int bit = 0400 >> place;
  const int special = place == 2 ? 04000 : place == 5 ? 02000 : place == 8 ? 01000 : 0;
  const bool on = (mode & bit) != 0;
  if (special && (mode & special)) {
    const char mark = place == 8 ? 't' : 's';
    // A capital tells that the execute bit beneath is off: 04755 gives "rws" for the owner, 04644
    // gives "rwS".
    return on ? mark : static_cast<char>(mark - 'a' + 'A');
  }
  return on ? kLetters[place % 3] : '-';
}

}  // namespace

QString permissionsText(int mode) {
  QString letters;
  for (int place = 0; place < 9; ++place) letters += QLatin1Char(permissionLetter(mode, place));
  // Octal, padded to four digits: 0644 gives "rw-r--r-- (0644)". The letters hold no "%", so the
  // second arg finds only its own place.
  return QStringLiteral("%1 (%2)").arg(letters).arg(mode, 4, 8, QLatin1Char('0'));
}

PropertiesDialog::PropertiesDialog(QWidget* parent, const ListedFacts& facts)
    : QDialog(parent), form_(new QFormLayout), editor_(new toolkit::PermissionsEditor(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Properties of %1").arg(orNotListed(facts.name)));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form_);
  addFact(QStringLiteral("Name"), orNotListed(facts.name));
  // Zero is a real size, so only a negative one counts as not listed.
  addFact(QStringLiteral("Size"), facts.folder      ? QStringLiteral("folder")
                                  : facts.size >= 0 ? sizeText(facts.size)
                                                    : kNotListed);
  addFact(QStringLiteral("Modified"),
          facts.modified.isValid()
              ? facts.modified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
              : kNotListed);
  addFact(QStringLiteral("Owner"), orNotListed(facts.owner));
  addFact(QStringLiteral("Group"), orNotListed(facts.group));
  // Left empty here, as setMode below writes the text; the row must exist by then.
  addFact(QStringLiteral("Permissions"), QString());
  layout->addWidget(editor_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Close, this);
  apply_ = buttons->button(QDialogButtonBox::Apply);
  layout->addWidget(buttons);
  connect(apply_, &QPushButton::clicked, this, [this] { emit applyRequested(editor_->mode()); });
  // Nothing to apply until the user changed something: permissions the listing did not show
  // are never set from the editor's empty start.
  connect(editor_, &toolkit::PermissionsEditor::modeChanged, apply_,
          [this] { apply_->setEnabled(true); });
  // Close has the reject role, so it arrives as rejected and not as a click on Apply.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  setMode(facts.mode);
}

void PropertiesDialog::setMode(int mode) {
  // Finds the row by its label, which must match the one the constructor gave to addFact.
  for (auto& [label, text] : facts_)
    if (label == QLatin1String("Permissions"))
      text->setText(mode < 0 ? kNotListed : permissionsText(mode));
  if (mode >= 0) editor_->setMode(mode);
  // Comes after the editor is set, since a modeChanged from that would enable Apply again.
  apply_->setEnabled(false);
}

QString PropertiesDialog::factText(const QString& label) const {
  for (const auto& [name, text] : facts_)
    if (name == label) return text->text();
  return {};
}

void PropertiesDialog::addFact(const QString& label, const QString& text) {
  auto* shown = new QLabel(text, this);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form_->addRow(label + QLatin1Char(':'), shown);
  // Stored without the colon that the form shows, so lookups use the bare label.
  facts_.append({label, shown});
}

}  // namespace remote
