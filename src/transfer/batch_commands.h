// The window's ways into a batch: several selected for Get or Put, the context menus' Download
// and Upload, and drops; and the window brought up to date at the end.
#pragma once

#include <QStringList>

#include "platform/toolkit/dir_list.h"
#include "platform/toolkit/file_list.h"
#include "platform/toolkit/message_box.h"
#include "platform/toolkit/tree_view.h"
#include "session/window_routines.h"
#include "transfer/batch_dialogs.h"

namespace remote {
class Folders;
}

namespace transfer {

// Each entry reads the window's selection, runs one batch while the window waits, then lists
// each open remote folder that received files once, and reads the local lists once.
class BatchCommands {
 public:
  // The controls a batch reads its sources and targets from, and shows its changes in.
  struct Controls {
    toolkit::TreeView& tree;
    toolkit::FileList& files;
    toolkit::DirList& folders;
  };

  BatchCommands(inet::WinInet& library, const toolkit::MsgBoxFunction& msgBox,
                const session::WindowRoutines& window, Controls controls, remote::Folders& folders);

  // The selected nodes, files as files and folders whole, into the file list's folder.
  void getSelected();
  // The file list's selected files into the selected remote folder.
  void putSelected();
  // The folder list's selected folder, with everything in it, into the selected remote folder.
  void putFolder();
  // Dropped nodes (by their keys) into a local folder; dropped local paths into a folder node.
  void download(const QStringList& nodeKeys, const QString& localFolder);
  void upload(const QStringList& localPaths, const toolkit::TreeNode& folder);

  // Asks how many connections batches may use, and keeps the answer for the next runs too.
  void chooseConnections();

  bool busy() const { return wait_.busy(); }
  void cancel() { wait_.cancel(); }
  // Called with each dialog a batch shows; for tests.
  std::function<void(QDialog&)>& onDialogShown() { return wait_.onDialogShown; }

 private:
  // Connected, and neither a library call nor a batch under way.
  bool mayStart();
  void download(const QList<toolkit::TreeNode>& nodes, const QString& localFolder);
  // The selected remote folder for an upload; null (the user told why) when there is none.
  toolkit::TreeNode uploadFolder();
  ConnectionFacts connectionFacts() const;
  // Rebuilds the open folder nodes that changed, and `uploadTarget` though it was closed.
  void showChanges(const BatchChanges& changes, const QString& uploadTarget = {});

  BatchDialogs wait_;
  toolkit::MsgBoxFunction msgBox_;
  const session::WindowRoutines& window_;
  Controls controls_;
  remote::Folders& folders_;
};

}  // namespace transfer
