// The tree's Delete and New folder: the questions, the work on the network worker, and the
// nodes changed in place.
#include "remote/server_files.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

#include "platform/inet/server_path.h"
#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"
#include "remote/file_details.h"
#include "remote/folders.h"
#include "remote/remote_path.h"
#include "remote/tree_delete.h"
#include "session/window_routines.h"

namespace remote {

namespace {

// Past this many files a delete shares them with connections of its own: each command waits a
// round trip for its reply, and a few connections wait side by side.
constexpr std::int64_t kFilesPerExtraConnection = 16;
// With 16 files per extra connection, 15 files get none, 40 get two, and 48 or more get all three.
constexpr int kMostExtraConnections = 3;
// What a report of failures lists, and keeps of each reason.
constexpr std::size_t kMostFailuresShown = 10;
constexpr qsizetype kMostReasonChars = 200;

// Digits are grouped as the user's locale has it. Only exactly 1 takes the singular, so 0 gives "0
// files".
QString counted(std::int64_t count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(QLocale().toString(static_cast<qint64>(count)),
                                     QString::fromLatin1(count == 1 ? one : many));
}

// Any kind that is neither File nor Link counts as a folder here. TreeDelete::plan checks that
// against the parent's listing and turns the item into a link if it is not listed as a folder.
DeleteItem itemOf(toolkit::NodeKind kind) {
  if (kind == toolkit::NodeKind::File) return DeleteItem::File;
  if (kind == toolkit::NodeKind::Link) return DeleteItem::Link;
  return DeleteItem::Folder;
}

// Server text, shown on one line, bounded, without control characters.
QString shownReason(const std::string& reason) {
  // A reply of several lines becomes one before the cut, so the limit counts the joined text.
  // readableName comes last and sees only what was kept.
  QString text = fromAnsi(reason).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  if (text.size() > kMostReasonChars) text = text.left(kMostReasonChars) + QStringLiteral("...");
  return readableName(text);
}

// Further connections on the session, with the log-in and trust this one has.
ConnectionOpener openerFor(const session::WindowRoutines& window) {
  // The session and connection are captured by value because TreeDelete calls the opener on its
  // helper threads, which then needn't read the window's fields.
  return [session = window.hOpen, connection = window.connection](inet::WinInet& library) {
    return connection.connect(library, session);
  };
}

}  // namespace

bool isNewFolderName(const QString& name) {
  // "/" would point into another folder, and a line end would end the FTP command early. "." and
  // ".." already mean the folder itself and its parent.
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\r')) &&
         !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

// The window, tree and folders are held by reference and must outlive this object. Subsystem
// declares folders before serverFiles for that reason.
ServerFiles::ServerFiles(const session::WindowRoutines& window, toolkit::TreeView& tree,
                         const Folders& folders, toolkit::MsgBoxFunction msgBox,
                         toolkit::InputBoxFunction inputBox)
    : window_(window),
      tree_(tree),
      folders_(folders),
      msgBox_(std::move(msgBox)),
      inputBox_(std::move(inputBox)) {}

void ServerFiles::deleteSelected() {
  if (!window_.bConnected) return;
  const QList<toolkit::TreeNode> nodes = outermostOf(tree_.selectedItems());
  if (nodes.isEmpty()) return;
  // Checking the front node is enough where the login folder is the tree's one root: outermostOf
  // drops everything below a selected node, so the root then stands alone in the list.
  if (!nodes.front().parent()) {
    msgBox_(QStringLiteral("The login folder can't be deleted."), toolkit::MsgButtons::Ok);
    return;
  }
  std::vector<Deletion> deletions;
  for (const toolkit::TreeNode& node : nodes) {
    const QString key = node.text();
    const DeleteItem item = itemOf(node.kind());
    // plan records no size for a single file or link, so it is taken from the node, with a
    // negative size counted as 0. A folder's bytes come from its walk instead.
    const std::int64_t bytes =
        item == DeleteItem::Folder ? 0 : std::max<qint64>(0, node.details().size);
    // TreeDelete holds a mutex and atomics and can't be moved; behind a unique_ptr it stays put
    // while the vector grows.
    deletions.push_back(
        {key, std::make_unique<TreeDelete>(toAnsi(folders_.serverDirectory(key)), item), bytes});
  }
  // The order matters: plan fills the counts that the question shows and that run uses for its
  // progress total and extra connections.
  if (!planned(deletions) || !confirmed(deletions)) return;
  const bool finished = run(deletions);
  // This is done after a cancel too, since what was deleted before it is gone from the server. The
  // report of failures is left out then.
  for (const Deletion& deletion : deletions) removeDeletedNodes(deletion);
  if (finished) reportFailures(deletions);
}

// A node below another selected one goes with it.
QList<toolkit::TreeNode> ServerFiles::outermostOf(const QList<toolkit::TreeNode>& nodes) {
  QList<toolkit::TreeNode> outermost;
  for (const toolkit::TreeNode& node : nodes) {
    bool inside = false;
    // The climb starts at the parent and ends at the first selected ancestor or past the root.
    // With a and a/b/c selected, c passes the unselected b, meets a and is dropped.
    for (toolkit::TreeNode above = node.parent(); above && !inside; above = above.parent())
      inside = nodes.contains(above);
    if (!inside) outermost << node;
  }
  return outermost;
}

bool ServerFiles::run(std::vector<Deletion>& deletions) {
  // The total covers all deletions before the first one starts. TreeDelete::run only raises it to
  // its own share, so without this the total would grow with each deletion. A folder with 4 files
  // and a single file give 5 + 1 = 6.
  std::int64_t items = 0;
  for (const Deletion& deletion : deletions)
    items += deletion.work->counts().files + deletion.work->counts().folders;
  bool cancelled = false;
  // The lambda writes to locals by reference and the result is read right after the call, so this
  // relies on runLibraryWork returning only once the work has ended. The connection and opener are
  // copied before it starts.
  window_.networkWorker.runLibraryWork(
      QStringLiteral("Deleting %1").arg(shownItems(deletions)), progress::Measure::Items,
      [&, connection = window_.hConnect, opener = openerFor(window_)](inet::WinInet& library,
                                                                      inet::CallMonitor& monitor) {
        monitor.itemsTotal = items;
        for (Deletion& deletion : deletions) {
          const std::int64_t extra = std::min<std::int64_t>(
              kMostExtraConnections, deletion.work->counts().files / kFilesPerExtraConnection);
          deletion.work->run(library, connection, monitor, opener, static_cast<int>(extra));
          // Only a cancel ends the loop. A deletion that a failed connection stopped keeps its
          // failures for the report, and the next one is still tried.
          cancelled = monitor.cancelled;
          if (cancelled) return;
        }
      });
  return !cancelled;
}

// Folders are walked first, for the question's numbers; a cancel there deletes nothing.
bool ServerFiles::planned(std::vector<Deletion>& deletions) {
  bool ready = true;
  bool cancelled = false;
  window_.networkWorker.runLibraryWork(
      QStringLiteral("Reading %1").arg(shownItems(deletions)), progress::Measure::Nothing,
      [&, connection = window_.hConnect](inet::WinInet& library, inet::CallMonitor& monitor) {
        for (Deletion& deletion : deletions) {
          // A subfolder that can't be read doesn't make plan fail: it is noted as a failure, its
          // folders are kept, and the report after run names it.
          ready = deletion.work->plan(library, connection, monitor);
          cancelled = monitor.cancelled;
          if (!ready) return;
        }
      });
  // After a cancel the user needs no message. Otherwise the failures say why nothing was deleted,
  // as the question is then never asked.
  if (!ready && !cancelled) reportFailures(deletions);
  return ready;
}

// Yes deletes what may be the server's only copy: No is the default, so Enter keeps it.
bool ServerFiles::confirmed(const std::vector<Deletion>& deletions) {
  // deleteSelected has already returned on an empty selection, so front() is valid here.
  const QString question =
      deletions.size() > 1 ? questionForSeveral(deletions) : questionForOne(deletions.front());
  return msgBox_(question, toolkit::MsgButtons::YesNoDefaultNo) == toolkit::MsgAnswer::Yes;
}

QString ServerFiles::questionForOne(const Deletion& deletion) {
  const QString shown = quotedName(lastNameOf(deletion.key));
  const DeleteCounts& counts = deletion.work->counts();
  // A folder that plan found to be a link has no folders recorded, so it gets this plain question,
  // without a word about contents.
  if (!deletion.work->isFolder()) return QStringLiteral("Delete %1 from the server?").arg(shown);
  // The folder counts itself, so 1 folder and 0 files mean nothing was found in it.
  if (counts.folders + counts.files == 1)
    return QStringLiteral("Delete the empty folder %1 from the server?").arg(shown);
  // The folder itself is taken off the count: 3 folders and 12 files read "12 files and 2
  // folders". Passing all texts to one arg call keeps a "%2" inside a name from being taken for a
  // placeholder.
  return QStringLiteral(
             "Delete the folder %1 from the server, with everything in it: %2 and %3, %4 in all?")
      .arg(shown, counted(counts.files, "file", "files"),
           counted(counts.folders - 1, "folder", "folders"), sizeText(counts.bytes));
}

QString ServerFiles::questionForSeveral(const std::vector<Deletion>& deletions) {
  DeleteCounts total;
  QStringList names;
  for (const Deletion& deletion : deletions) {
    names << lastNameOf(deletion.key);
    total.files += deletion.work->counts().files;
    total.folders += deletion.work->counts().folders;
    // One of the two is 0 for each item, a folder's listedBytes or a file's planned bytes, so no
    // size is counted twice.
    total.bytes += deletion.work->counts().bytes + deletion.listedBytes;
  }
  const QString files = counted(total.files, "file", "files");
  // Without folders only files and links are left, so the wording about contents is dropped.
  // Otherwise the selected folders are part of the folder count, unlike in the question for one.
  if (total.folders == 0) {
    return QStringLiteral("Delete %1 from the server: %2, %3 in all?")
        .arg(quotedNames(names), files, sizeText(total.bytes));
  }
  return QStringLiteral("Delete %1 from the server, with everything in them: %2 and %3, %4 in all?")
      .arg(quotedNames(names), files, counted(total.folders, "folder", "folders"),
           sizeText(total.bytes));
}

// Whatever went leaves the tree; whatever stays keeps its node, its place and its folding.
void ServerFiles::removeDeletedNodes(const Deletion& deletion) {
  toolkit::TreeView* tree = &tree_;
  for (const std::string& path : deletion.work->deleted()) {
    // Paths are relative to the item: "b/c.txt" below key K gives the node K/b/c.txt, and an empty
    // path is the item's own node.
    const QString nodeKey =
        path.empty() ? deletion.key : deletion.key + QLatin1Char('/') + fromAnsi(path);
    // The walk reaches folders the tree may never have opened, so a deleted path need not have a
    // node.
    if (tree->node(nodeKey)) tree->remove(nodeKey);
  }
}

void ServerFiles::reportFailures(const std::vector<Deletion>& deletions) {
  QStringList lines;
  std::size_t failed = 0;
  for (const Deletion& deletion : deletions) {
    const QString name = lastNameOf(deletion.key);
    for (const DeleteFailure& failure : deletion.work->failures()) {
      // Counting goes on past the limit so that the last line can tell the rest: 13 failures give
      // 10 lines and "... and 3 more."
      if (failed++ >= kMostFailuresShown) continue;
      const QString item =
          failure.path.empty() ? name : name + QLatin1Char('/') + fromAnsi(failure.path);
      lines << readableName(item) + QStringLiteral(": ") + shownReason(failure.reason);
    }
  }
  // A deletion without failures ends here, without a message.
  if (failed == 0) return;
  if (failed > kMostFailuresShown)
    lines << QStringLiteral("... and %1 more.").arg(failed - kMostFailuresShown);
  const QString heading =
      deletions.size() == 1
          ? QStringLiteral("Not everything of \"%1\" could be deleted; this stays on the server:")
                .arg(readableName(lastNameOf(deletions.front().key)))
          : QStringLiteral("Not everything could be deleted; this stays on the server:");
  lines.prepend(heading);
  msgBox_(lines.join(QLatin1Char('\n')), toolkit::MsgButtons::Ok);
}

// The one item's name, or how many there are.
QString ServerFiles::shownItems(const std::vector<Deletion>& deletions) {
  if (deletions.size() == 1) return readableName(lastNameOf(deletions.front().key));
  return QStringLiteral("%1 items").arg(deletions.size());
}

void ServerFiles::newFolder() {
  const toolkit::TreeNode selected = tree_.selectedItem();
  if (!window_.bConnected || !selected) return;
  // With a file selected, the new folder goes beside it, into the file's parent.
  const toolkit::TreeNode folder = isFolder(selected.kind()) ? selected : selected.parent();
  if (!folder) return;
  const std::optional<QString> name = askFolderName(folder);
  if (!name) return;
  const std::string path =
      inet::joinPath(toAnsi(folders_.serverDirectory(folder.text())), toAnsi(*name));
  inet::WinInet& inet = window_.networkWorker;
  if (!inet.FtpCreateDirectoryA(window_.hConnect, path)) {
    window_.ErrorOut(inet.GetLastError(), QStringLiteral("FtpCreateDirectory"));
    return;
  }
  // A folder not opened yet shows its new child when it is listed.
  if (folder.kind() == toolkit::NodeKind::Folder) return;
  toolkit::PreparedChildren child(QStringList{*name});
  child.add(toolkit::NodeKind::Folder);
  toolkit::TreeNode added = tree_.addChildren(folder.text(), std::move(child));
  // The folder exists on the server by now even if the tree took no node for it; only the
  // selection is skipped.
  if (!added) return;
  tree_.select(added);
  added.ensureVisible();
}

// Asked again after a name no folder can have, with what was typed.
std::optional<QString> ServerFiles::askFolderName(const toolkit::TreeNode& folder) {
  const QString prompt = QStringLiteral("Name of the new folder in \"%1\":")
                             .arg(readableName(lastNameOf(folder.text())));
  QString typed = QStringLiteral("New folder");
  for (;;) {
    const std::optional<QString> name = inputBox_(prompt, typed);
    // This return serves both outcomes: an empty optional when the question was cancelled, which
    // newFolder takes as nothing to do, or a name that passed.
    if (!name || isNewFolderName(*name)) return name;
    msgBox_(QStringLiteral("A folder's name can't be empty, \".\" or \"..\", or hold \"/\" or a "
                           "line end."),
            toolkit::MsgButtons::Ok);
    // A refused name may hold a line end or NUL, so it goes through readableName before it is
    // offered again.
    typed = readableName(*name);
  }
}

}  // namespace remote
