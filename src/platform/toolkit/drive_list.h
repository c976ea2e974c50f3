// The drive list: a combo box of the places to browse from, and the drive names it understands.
#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <functional>

namespace toolkit {

// The drives to offer; injected so tests decide what the list holds.
using DrivesProvider = std::function<QStringList()>;

// "/", the home folder, then every mounted volume that is valid and ready, without pseudo file
// systems and without duplicates.
QStringList systemDrives();

// "c:" (any case, with or without a trailing slash) names the root folder "/"; any other name
// is returned unchanged.
QString systemDriveFor(const QString& name);

class DriveList : public QComboBox {
  Q_OBJECT

 public:
  // Selects the drive that holds `startFolder` (the process's current folder when it is empty);
  // raises nothing.
  explicit DriveList(DrivesProvider drives = systemDrives, QWidget* parent = nullptr,
                     const QString& startFolder = QString());

  // The chosen drive as the list names it ("c:" is named "/").
  QString drive() const;

  // Selects the drive, adding it when the list lacks it. When the selection changes, the change
  // event runs at once, inside this call; setting the drive already chosen raises nothing.
  // The change event is QComboBox::currentIndexChanged: raised when the user picks a drive or
  // code sets a different one.
  void setDrive(const QString& drive);
  // Selects the drive that holds `folder`, raising nothing: the list shows where the folder list
  // is, and the folder list stays where it is. Keeps the selection when no drive holds it.
  void showDriveOf(const QString& folder);

 private:
  // The row of the drive that holds `folder`, -1 for none.
  int driveHolding(const QString& folder) const;
};

}  // namespace toolkit
