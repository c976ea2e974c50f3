// The linked drive, folder and file lists.
#include "window/fmPellomar.h"

namespace {
const QString kSystemDrive = QStringLiteral("c:");
}

// A drive whose folders can't be shown falls back, silently, to the system drive. When even
// that can't be shown the lists stay where they were, so the drive change simply ends.
void fmPellomar::Drive1_Change() {
  if (Dir1->setPath(Drive1->drive())) return;
  if (toolkit::systemDriveFor(Drive1->drive()) == toolkit::systemDriveFor(kSystemDrive)) return;
  Drive1->setDrive(kSystemDrive);
  Dir1->setPath(Drive1->drive());
}

// A folder the file list can't read leaves it empty; the folder list stays usable. The drive
// list shows the drive of wherever the folder list went, without moving it there.
void fmPellomar::Dir1_Change() {
  File1->setPath(Dir1->path());
  Drive1->showDriveOf(Dir1->path());
}
