// The remote tree: its pictures, filling it from a listing, and folding folders on double-click.
#include <QFile>
#include <QPixmap>

#include "platform/toolkit/bitmap.h"
#include "remote/file_details.h"
#include "remote/remote_path.h"
#include "remote/tree_images.h"
#include "session/ansi.h"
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

const QString& imageOf(inet::DWORD attributes) {
  if (attributes == inet::FILE_ATTRIBUTE_DIRECTORY) return kClosed;
  if (attributes & inet::FILE_ATTRIBUTE_REPARSE_POINT) return kLink;
  return kLeaf;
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
                       [&] { children = ListingNodes(); });
  toolkit::TreeNode last = TreeView1->addChildren(parentPath, std::move(children));
  if (last) last.ensureVisible();
}

// Off the window's thread: it only reads the listing, which the window's thread leaves alone
// meanwhile, and touches no widget.
toolkit::PreparedChildren fmPellomar::ListingNodes() const {
  toolkit::PreparedChildren children(colNames, colDetails);
  for (const qint32 attributes : colAttrs)
    children.add(imageOf(static_cast<inet::DWORD>(attributes)));
  return children;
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
    OpenFolderNode(node);
  } else if (node.image() == kOpen) {
    node.setImage(kClosed);
    RemoveChildNodes(node);
  }
}

bool fmPellomar::OpenFolderNode(toolkit::TreeNode node) {
  // Read before listing: a Yes in an error dialog during the listing removes the node.
  const QString path = node.text();
  if (node.image() == kLink && !EnterLinkNode(node)) return false;
  node.setImage(kOpen);
  if (!ListRemoteDir(path)) {
    // Closed again, so that a later double-click tries once more.
    if (toolkit::TreeNode still = TreeView1->node(path)) still.setImage(kClosed);
    return false;
  }
  AddListingToTree(path);
  return true;
}

// A link the server lets us into is a folder; one it refuses is taken for a link to a file, which
// Get can fetch. Only a refusal says that: any other failure is shown and leaves the link as it
// was.
bool fmPellomar::EnterLinkNode(toolkit::TreeNode node) {
  const QString directory = remote::serverDirectory(node.text(), txtServer->text(), loginDirectory);
  if (inet_.FtpSetCurrentDirectoryA(hConnect, toAnsi(directory))) return true;
  const inet::DWORD error = inet_.GetLastError();
  if (error == inet::ERROR_INTERNET_EXTENDED_ERROR)
    node.setImage(kLeaf);
  else
    ErrorOut(error, QStringLiteral("rcd"));
  return false;
}

void fmPellomar::OpenRemoteFolder(const QString& folder) {
  QString path = txtServer->text();
  for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    path += QLatin1Char('/') + part;
    toolkit::TreeNode node = TreeView1->node(path);
    if (!node || node.image() == kLeaf) return;
    TreeView1->select(node);
    node.ensureVisible();
    if (treeImage::isClosedFolder(node.image()) && !OpenFolderNode(node)) return;
  }
}
