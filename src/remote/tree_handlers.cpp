// The remote tree: its pictures, filling it from a listing, and folding folders on double-click.
#include <QFile>
#include <QPixmap>

#include "platform/text/escaped_utf8.h"
#include "platform/toolkit/bitmap.h"
#include "remote/file_details.h"
#include "remote/subsystem.h"
#include "window/fmPellomar.h"

namespace {

using toolkit::NodeKind;

// A picture from the working directory, or our built-in copy when the file is missing or
// unreadable, so that the tree still shows.
QPixmap treePicture(const QString& key) {
  const QString fileName = key + QStringLiteral(".bmp");
  QPixmap picture = toolkit::readBitmap(fileName);
  if (picture.isNull()) picture = toolkit::readBitmap(QStringLiteral(":/assets/") + fileName);
  return picture;
}

}  // namespace

void fmPellomar::LoadTreeImages() {
  for (const NodeKind kind :
       {NodeKind::OpenFolder, NodeKind::Folder, NodeKind::File, NodeKind::Root}) {
    ImageList1.add(pictureKey(kind), treePicture(pictureKey(kind)));
  }
  // A link not opened yet may be a folder, and looks like one.
  ImageList1.add(pictureKey(NodeKind::Link), ImageList1.picture(pictureKey(NodeKind::Folder)));
  TreeView1->setImageList(&ImageList1);
  // Without plus/minus buttons: a folder opens and folds by a double-click, which lists it or
  // forgets its entries.
  TreeView1->setTreeStyle({toolkit::TreeStyle::Lines, toolkit::TreeStyle::Pictures});
  // Size and date are what users weigh before a Get.
  TreeView1->describe = [](const QString& name, const toolkit::NodeDetails& details) {
    return remote::fileToolTip(name, details);
  };
}

void fmPellomar::AddListingToTree(const QString& parentPath) {
  if (parentPath == txtServer->text() && colNames.isEmpty()) {
    TreeView1->add(QString(), toolkit::Relationship::First, parentPath, parentPath, NodeKind::Root);
    return;
  }
  toolkit::PreparedChildren children;
  worker_.runOffWindow(QStringLiteral("Reading %1").arg(parentPath),
                       [&] { children = remote_->listing.nodes(colNames, colAttrs); });
  toolkit::TreeNode last = TreeView1->addChildren(parentPath, std::move(children));
  // As many entries as fit show below the node listed, which stays in view whatever their
  // number: after Connect that is the server's node, which tells where the user is.
  if (last) last.ensureVisible();
  if (toolkit::TreeNode listed = TreeView1->node(parentPath)) listed.ensureVisible();
}

void fmPellomar::RemoveChildNodes(toolkit::TreeNode node) {
  TreeView1->removeChildren(node);
}

void fmPellomar::TreeView1_DblClick() {
  toolkit::TreeNode node = TreeView1->selectedItem();
  if (!bConnected) {
    MsgBox(QStringLiteral("No in session!"));
    return;
  }
  if (!node) {
    MsgBox(QStringLiteral("no Selection to enumerate"));
    return;
  }
  if (isUnlisted(node.kind())) {
    remote_->folders.open(node);
  } else if (node.kind() == NodeKind::OpenFolder) {
    node.setKind(NodeKind::Folder);
    RemoveChildNodes(node);
  }
}
