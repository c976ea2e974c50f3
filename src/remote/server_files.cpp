// The tree's Delete and New folder: the questions, the work on the network worker, and the
// nodes changed in place.
#include "remote/server_files.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

#include "platform/text/escaped_utf8.h"
#include "remote/file_details.h"
#include "remote/folders.h"
#include "remote/remote_path.h"
#include "remote/tree_delete.h"
#include "remote/tree_images.h"
#include "session/server_field.h"
#include "window/fmPellomar.h"

namespace remote {

namespace {

// Past this many files a delete shares them with connections of its own: each command waits a
// round trip for its reply, and a few connections wait side by side.
constexpr std::int64_t kFilesPerExtraConnection = 16;
constexpr int kMostExtraConnections = 3;
// What a report of failures lists, and keeps of each reason.
constexpr std::size_t kMostFailuresShown = 10;
constexpr qsizetype kMostReasonChars = 200;

QString lastNameOf(const QString& key) {
  return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}

QString counted(std::int64_t count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(QLocale().toString(static_cast<qint64>(count)),
                                     QString::fromLatin1(count == 1 ? one : many));
}

DeleteItem itemOf(const QString& image) {
  if (image == treeImage::kLeaf) return DeleteItem::File;
  if (image == treeImage::kLink) return DeleteItem::Link;
  return DeleteItem::Folder;
}

bool isFolderNode(const toolkit::TreeNode& node) {
  const QString image = node.image();
  return image == treeImage::kRoot || image == treeImage::kOpen || image == treeImage::kClosed;
}

// Server text, shown on one line, bounded, without control characters.
QString shownReason(const std::string& reason) {
  QString text = fromAnsi(reason).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  if (text.size() > kMostReasonChars) text = text.left(kMostReasonChars) + QStringLiteral("...");
  return readableName(text);
}

// Further connections on the session, with the log-in and trust this one has.
ConnectionOpener openerFor(const fmPellomar& window) {
  const session::ServerField field = session::parseServerField(window.txtServer->text());
  const inet::DWORD flags = (window.chkPassive->value() != 0 ? inet::INTERNET_FLAG_PASSIVE : 0) |
                            (field.implicitTls ? inet::INTERNET_FLAG_SECURE : 0);
  return [session = window.hOpen, server = toAnsi(field.address),
          user = toAnsi(window.txtUser->text()), password = toAnsi(window.txtPassword->text()),
          flags](inet::WinInet& library) {
    return library.InternetConnectA(session, server, inet::INTERNET_INVALID_PORT_NUMBER, user,
                                    password, inet::INTERNET_SERVICE_FTP, flags, 0);
  };
}

}  // namespace

bool isNewFolderName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\r')) &&
         !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

ServerFiles::ServerFiles(fmPellomar& window, const Folders& folders, toolkit::MsgBoxFunction msgBox,
                         toolkit::InputBoxFunction inputBox)
    : window_(window),
      folders_(folders),
      msgBox_(std::move(msgBox)),
      inputBox_(std::move(inputBox)) {}

void ServerFiles::deleteSelected() {
  const toolkit::TreeNode node = window_.TreeView1->selectedItem();
  if (!window_.bConnected || !node) return;
  if (!node.parent()) {
    msgBox_(QStringLiteral("The login folder can't be deleted."), toolkit::MsgButtons::Ok);
    return;
  }
  const QString key = node.text();
  const QString name = lastNameOf(key);
  TreeDelete deletion(toAnsi(folders_.serverDirectory(key)), itemOf(node.image()));
  if (!planned(deletion, name) || !confirmed(deletion, name)) return;
  const std::int64_t extra = std::min<std::int64_t>(
      kMostExtraConnections, deletion.counts().files / kFilesPerExtraConnection);
  window_.networkWorker().runLibraryWork(
      QStringLiteral("Deleting %1").arg(readableName(name)), progress::Measure::Items,
      [&, connection = window_.hConnect, opener = openerFor(window_)](inet::WinInet& library,
                                                                      inet::CallMonitor& monitor) {
        deletion.run(library, connection, monitor, opener, static_cast<int>(extra));
      });
  removeDeletedNodes(deletion, key);
  if (!deletion.cancelled()) reportFailures(deletion, name);
}

// A folder is walked first, for the question's numbers; a cancel there deletes nothing.
bool ServerFiles::planned(TreeDelete& deletion, const QString& name) {
  bool ready = false;
  window_.networkWorker().runLibraryWork(
      QStringLiteral("Reading %1").arg(readableName(name)), progress::Measure::Nothing,
      [&, connection = window_.hConnect](inet::WinInet& library, inet::CallMonitor& monitor) {
        ready = deletion.plan(library, connection, monitor);
      });
  if (!ready && !deletion.cancelled()) reportFailures(deletion, name);
  return ready;
}

bool ServerFiles::confirmed(const TreeDelete& deletion, const QString& name) {
  const QString shown = readableName(name);
  const DeleteCounts& counts = deletion.counts();
  QString question = QStringLiteral("Delete \"%1\" from the server?").arg(shown);
  if (deletion.isFolder() && counts.folders + counts.files == 1) {
    question = QStringLiteral("Delete the empty folder \"%1\" from the server?").arg(shown);
  } else if (deletion.isFolder()) {
    question = QStringLiteral(
                   "Delete the folder \"%1\" from the server, with everything in it: "
                   "%2 and %3, %4 in all?")
                   .arg(shown, counted(counts.files, "file", "files"),
                        counted(counts.folders - 1, "folder", "folders"), sizeText(counts.bytes));
  }
  return msgBox_(question, toolkit::MsgButtons::YesNo) == toolkit::MsgAnswer::Yes;
}

// Whatever went leaves the tree; whatever stays keeps its node, its place and its folding.
void ServerFiles::removeDeletedNodes(const TreeDelete& deletion, const QString& key) {
  toolkit::TreeView* tree = window_.TreeView1;
  for (const std::string& path : deletion.deleted()) {
    const QString nodeKey = path.empty() ? key : key + QLatin1Char('/') + fromAnsi(path);
    if (tree->node(nodeKey)) tree->remove(nodeKey);
  }
}

void ServerFiles::reportFailures(const TreeDelete& deletion, const QString& name) {
  const std::vector<DeleteFailure>& failures = deletion.failures();
  if (failures.empty()) return;
  QStringList lines{QStringLiteral("Not everything of \"%1\" could be deleted; this stays on the "
                                   "server:")
                        .arg(readableName(name))};
  for (std::size_t i = 0; i < failures.size() && i < kMostFailuresShown; ++i) {
    const std::string& path = failures[i].path;
    const QString item = path.empty() ? name : name + QLatin1Char('/') + fromAnsi(path);
    lines << readableName(item) + QStringLiteral(": ") + shownReason(failures[i].reason);
  }
  if (failures.size() > kMostFailuresShown) {
    lines << QStringLiteral("... and %1 more.").arg(failures.size() - kMostFailuresShown);
  }
  msgBox_(lines.join(QLatin1Char('\n')), toolkit::MsgButtons::Ok);
}

void ServerFiles::newFolder() {
  const toolkit::TreeNode selected = window_.TreeView1->selectedItem();
  if (!window_.bConnected || !selected) return;
  const toolkit::TreeNode folder = isFolderNode(selected) ? selected : selected.parent();
  if (!folder) return;
  const std::optional<QString> name = askFolderName(folder);
  if (!name) return;
  QString path = folders_.serverDirectory(folder.text());
  path += path.endsWith(QLatin1Char('/')) ? *name : QLatin1Char('/') + *name;
  inet::WinInet& inet = window_.networkWorker();
  if (!inet.FtpCreateDirectoryA(window_.hConnect, toAnsi(path))) {
    window_.ErrorOut(inet.GetLastError(), QStringLiteral("FtpCreateDirectory"));
    return;
  }
  // A folder not opened yet shows its new child when it is listed.
  if (folder.image() == treeImage::kClosed) return;
  toolkit::PreparedChildren child(QStringList{*name});
  child.add(treeImage::kClosed);
  toolkit::TreeNode added = window_.TreeView1->addChildren(folder.text(), std::move(child));
  if (!added) return;
  window_.TreeView1->select(added);
  added.ensureVisible();
}

// Asked again after a name no folder can have, with what was typed.
std::optional<QString> ServerFiles::askFolderName(const toolkit::TreeNode& folder) {
  const QString prompt = QStringLiteral("Name of the new folder in \"%1\":")
                             .arg(readableName(lastNameOf(folder.text())));
  QString typed = QStringLiteral("New folder");
  for (;;) {
    const std::optional<QString> name = inputBox_(prompt, typed);
    if (!name || isNewFolderName(*name)) return name;
    msgBox_(QStringLiteral("A folder's name can't be empty, \".\" or \"..\", or hold \"/\" or a "
                           "line end."),
            toolkit::MsgButtons::Ok);
    typed = readableName(*name);
  }
}

}  // namespace remote
