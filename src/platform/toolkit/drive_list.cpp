// The drive list: which drives the machine offers, and the combo box that picks one.
#include "platform/toolkit/drive_list.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace toolkit {

namespace {

// Kernel and container bookkeeping mounts: nothing a user browses for files.
const QSet<QByteArray> kPseudoFileSystems = {
    "proc",       "sysfs",      "devtmpfs",  "devpts",          "cgroup",      "cgroup2",
    "securityfs", "debugfs",    "tracefs",   "pstore",          "bpf",         "mqueue",
    "hugetlbfs",  "configfs",   "fusectl",   "autofs",          "binfmt_misc", "efivarfs",
    "nsfs",       "rpc_pipefs", "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "ramfs"};

// System areas whose mounts are runtime state, not user volumes (removable media under
// /run/media are kept).
bool isSystemArea(const QString& root) {
  for (const char* area : {"/proc", "/sys", "/dev", "/run"}) {
    const QString prefix = QString::fromLatin1(area);
    if (root == prefix || root.startsWith(prefix + '/')) {
      return !root.startsWith(QStringLiteral("/run/media/"));
    }
  }
  return false;
}

bool isUserVolume(const QStorageInfo& volume) {
  if (!volume.isValid() || !volume.isReady()) return false;
  if (kPseudoFileSystems.contains(volume.fileSystemType())) return false;
  const QString root = volume.rootPath();
  // Containers bind single files such as /etc/hosts; only folders can be browsed.
  return !isSystemArea(root) && QFileInfo(root).isDir();
}

}  // namespace

QStringList systemDrives() {
  QStringList drives = {QStringLiteral("/"), QDir::cleanPath(QDir::homePath())};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (isUserVolume(volume)) drives << QDir::cleanPath(volume.rootPath());
  }
  drives.removeDuplicates();
  return drives;
}

QString systemDriveFor(const QString& name) {
  const QString lower = name.toLower();
  if (lower == QLatin1String("c:") || lower == QLatin1String("c:/") ||
      lower == QLatin1String("c:\\")) {
    return QStringLiteral("/");
  }
  return name;
}

DriveList::DriveList(DrivesProvider drives, QWidget* parent, const QString& startFolder)
    : QComboBox(parent) {
  addItems(drives ? drives() : QStringList());
  const int holder = driveHolding(startFolder.isEmpty() ? QDir::currentPath() : startFolder);
  if (holder >= 0) setCurrentIndex(holder);
}

// The drive whose folder is the longest start of the folder's path.
int DriveList::driveHolding(const QString& folder) const {
  const QString current = QDir::cleanPath(folder);
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < count(); ++i) {
    const QString root = QDir::cleanPath(systemDriveFor(itemText(i)));
    const bool holds =
        current == root || root == QLatin1String("/") || current.startsWith(root + '/');
    if (holds && root.size() > bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  return best;
}

void DriveList::showDriveOf(const QString& folder) {
  const int holder = driveHolding(folder);
  if (holder < 0 || holder == currentIndex()) return;
  const QSignalBlocker quiet(this);
  setCurrentIndex(holder);
}

QString DriveList::drive() const {
  return currentText();
}

void DriveList::setDrive(const QString& drive) {
  const QString name = systemDriveFor(drive);
  int index = findText(name, Qt::MatchExactly);
  if (index < 0) {
    // Adding to an empty list selects the new entry by itself and raises the change already.
    addItem(name);
    index = count() - 1;
  }
  setCurrentIndex(index);
}

}  // namespace toolkit
