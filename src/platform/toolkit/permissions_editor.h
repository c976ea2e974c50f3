// Unix permissions as nine check boxes (read, write, execute for owner, group and others) and
// an octal field, kept in step both ways.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>
#include <array>

namespace toolkit {

class PermissionsEditor : public QWidget {
  Q_OBJECT

 public:
  explicit PermissionsEditor(QWidget* parent = nullptr);

  // 0 to 07777; the set-user, set-group and sticky bits show in the octal field alone.
  int mode() const { return mode_; }
  void setMode(int mode);

  // The box of one bit (0400 is the owner's read), and the octal field; for tests.
  QCheckBox* box(int bit) const;
  QLineEdit* octal() const { return octal_; }

 signals:
  void modeChanged(int mode);

 private:
  void boxToggled();
  void octalEdited(const QString& text);
  void checkBoxesFor(int mode);

  std::array<QCheckBox*, 9> boxes_{};  // from 0400 down to 01
  QLineEdit* octal_;
  int mode_ = 0;
};

}  // namespace toolkit
