// The remote tree: its pictures, filling it from a listing, and folding folders on double-click.
#include <QFile>
#include <QPixmap>

#include "platform/text/escaped_utf8.h"
#include "platform/toolkit/bitmap.h"
#include "remote/file_details.h"
#include "remote/subsystem.h"
#include "remote/tree_images.h"
#include "window/fmPellomar.h"

namespace {

using treeImage::kClosed;
using treeImage::kLeaf;
using treeImage::kLink;
using treeImage::kOpen;
using treeImage::kRoot;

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
  for (const QString& key : {kOpen, kClosed, kLeaf, kRoot}) ImageList1.add(key, treePicture(key));
  ImageList1.add(kLink, ImageList1.picture(kClosed));
  TreeView1->setImageList(&ImageList1);
  // Without plus/minus buttons: a folder opens and folds by a double-click, which lists it or
  // forgets its entries.
  TreeView1->setTreeStyle({toolkit::TreeStyle::Lines, toolkit::TreeStyle::Pictures});
  // Size and date are what users weigh before a Get.
  TreeView1->describe = [](const toolkit::NodeDetails& details) {
    return remote::describeFile(details);
  };
}

void fmPellomar::AddListingToTree(const QString& parentPath) {
  if (parentPath == txtServer->text() && colNames.isEmpty()) {
    TreeView1->add(QString(), toolkit::Relationship::First, parentPath, parentPath, kRoot);
    return;
  }
  toolkit::PreparedChildren children;
  worker_.runOffWindow(QStringLiteral("Reading %1").arg(parentPath),
                       [&] { children = remote_->listing.nodes(colNames, colAttrs); });
  toolkit::TreeNode last = TreeView1->addChildren(parentPath, std::move(children));
  if (last) last.ensureVisible();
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
  if (treeImage::isClosedFolder(node.image())) {
    remote_->folders.open(node);
  } else if (node.image() == kOpen) {
    node.setImage(kClosed);
    RemoveChildNodes(node);
  }
}
