// The dialog that shows a listed entry's details and edits its permissions.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "platform/toolkit/permissions_editor.h"

namespace remote {

// What the folder's listing told of one entry; empty texts and -1 where it told nothing.
struct ListedFacts {
  QString name;
  bool folder = false;
  qint64 size = -1;
  QDateTime modified;
  QString owner;
  QString group;
  int mode = -1;
};

// Apply, once the permissions were edited, asks for them through `applyRequested`; the caller
// says what the server then holds with setMode. The dialog deletes itself when closed.
class PropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  PropertiesDialog(QWidget* parent, const ListedFacts& facts);

  void setMode(int mode);
  // For tests: the shown text of a fact by its label ("Size", "Owner", ...), the editor and
  // Apply.
  QString factText(const QString& label) const;
  toolkit::PermissionsEditor* editor() const { return editor_; }
  QPushButton* applyButton() const { return apply_; }

 signals:
  void applyRequested(int mode);

 private:
  void addFact(const QString& label, const QString& text);

  QFormLayout* form_;
  QList<std::pair<QString, QLabel*>> facts_;
  toolkit::PermissionsEditor* editor_;
  QPushButton* apply_;
};

// "rwxr-xr-x (0755)", the special bits as `ls -l` shows them.
QString permissionsText(int mode);

}  // namespace remote
