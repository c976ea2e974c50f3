// A node's details as its folder lists them, and changing its permissions.
#pragma once

#include <QPointer>
#include <optional>

#include "platform/toolkit/message_box.h"
#include "platform/toolkit/tree_view.h"
#include "remote/properties_dialog.h"
#include "session/window_routines.h"

namespace remote {

class Folders;

// The folder holding the node is listed afresh and the node's entry shown as listed; Apply
// sends SITE CHMOD, and a refusal is reported with the server's reply.
class Properties {
 public:
  Properties(const session::WindowRoutines& window, toolkit::TreeView& tree, const Folders& folders,
             toolkit::MsgBoxFunction msgBox)
      : window_(window), tree_(tree), folders_(folders), msgBox_(std::move(msgBox)) {}

  void show(const toolkit::TreeNode& node);
  // The dialog while it is open; for tests.
  PropertiesDialog* dialog() const { return dialog_; }

 private:
  std::optional<ListedFacts> listedFacts(const QString& folder, const QString& name);
  void apply(const QString& key, int mode);

  const session::WindowRoutines& window_;
  toolkit::TreeView& tree_;
  const Folders& folders_;
  toolkit::MsgBoxFunction msgBox_;
  QPointer<PropertiesDialog> dialog_;
};

}  // namespace remote
