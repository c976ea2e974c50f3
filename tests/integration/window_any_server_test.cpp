// Browse, Get and Put in the real window against every server under test, the one named by
// VANTREO_TEST_FTP too: the test folder is filled and checked through the FTP library alone,
// under names of the tests' own, so whatever else the server holds does not matter.
#include "integration/remote_folder.h"
#include "integration/window_fixture.h"

namespace windowtest {
namespace {

const QString kMark = "vantreo-window-mark.txt";
const QString kGot = "vantreo-window-get.bin";
const QString kPut = "vantreo-window-put.bin";

class AnyServer : public ServerWindow {
 protected:
  void SetUp() override {
    ServerWindow::SetUp();
    // A skip in the base SetUp() returns from that method alone, so it is checked again before
    // server_ is dereferenced.
    if (IsSkipped()) return;
    remote_ = std::make_unique<RemoteFolder>(*server_);
  }
  void TearDown() override {
    // Released first, since it was built on the server that the base class looks after.
    remote_.reset();
    ServerWindow::TearDown();
  }
  void putRemote(const QString& name, const std::string& bytes) {
    // A failure here ends this helper, not the test that called it.
    ASSERT_TRUE(remote_->put(name.toStdString(), bytes)) << remote_->failure();
  }
  void selectNode(const QString& key) {
    harness_->window().TreeView1->select(harness_->window().TreeView1->node(key));
  }
  std::unique_ptr<RemoteFolder> remote_;
};

TEST_P(AnyServer, ConnectsOpensTheTestFolderAndConnectsAgain) {
  putRemote(kMark, "mark");
  connect();
  WindowHarness& h = *harness_;
  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  EXPECT_FALSE(h->Picture1->isVisible());
  EXPECT_FALSE(h->cmdConnect->isEnabled());
  EXPECT_TRUE(h->cmdDisconnect->isEnabled());
  openTestFolder();
  EXPECT_TRUE(h.childrenOf(testNode("")).contains(kMark + ":leaf"));
  // Folding is checked only where the test folder has a path of its own. The second double-click
  // closes the node and takes its children out of the tree, so the mark's node is gone.
  if (!testFolder().isEmpty()) {
    EXPECT_EQ(h->TreeView1->node(testNode("")).image(), "open");
    h.doubleClickNode(testNode(""));
    EXPECT_EQ(h->TreeView1->node(testNode("")).image(), "closed");
    EXPECT_FALSE(h->TreeView1->node(testNode(kMark)));
  }

  h->cmdDisconnect_Click();
  // Disconnecting empties the tree, which is why the test folder has to be opened again after the
  // second connect.
  EXPECT_EQ(treeprobe::rowsBelow(*h->TreeView1->model()), 0);
  EXPECT_TRUE(h->cmdConnect->isEnabled());
  h->cmdConnect_Click();
  openTestFolder();
  EXPECT_TRUE(h.childrenOf(testNode("")).contains(kMark + ":leaf"));
  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
}

TEST_P(AnyServer, GetReplacesTheLocalFileAndPutSendsItBackByteForByte) {
  const std::string bytes = randomBytes(300000, 4);
  putRemote(kGot, bytes);
  connect();
  openTestFolder();
  WindowHarness& h = *harness_;
  writeBytes(localFolder() / kGot.toStdString(), "an older local file");
  selectNode(testNode(kGot));
  h.boxes.answer({toolkit::MsgAnswer::Yes});
  h->cmdGet_Click();
  // One box means the question alone; an error from the transfer would add a second.
  ASSERT_EQ(h.boxes.texts().size(), 1) << h.boxes.texts().join("|").toStdString();
  // "an older local file" is 19 characters long, so the size shown is that of the file about to be
  // replaced, not the 300000 bytes coming in. What follows the comma is left unchecked.
  EXPECT_TRUE(h.boxes.texts()[0].startsWith("Replace the existing \"" + kGot + "\" (19 bytes, "));
  h.boxes.clear();
  EXPECT_TRUE(readBytes(localFolder() / kGot.toStdString()) == bytes);
  EXPECT_EQ(h->File1->findItems(kGot, Qt::MatchExactly).size(), 1);

  // The downloaded bytes go back under another name, so the check after Put cannot be met by the
  // file that putRemote() stored.
  fs::rename(localFolder() / kGot.toStdString(), localFolder() / kPut.toStdString());
  selectLocalFile(kPut);
  selectNode(testNode(""));
  h.boxes.answer({toolkit::MsgAnswer::Yes});  // an earlier run may have left the file there
  h->cmdPut_Click();
  // No box at all passes too, as on a first run; any text other than the replace question fails.
  for (const QString& text : h.boxes.texts()) {
    EXPECT_TRUE(text.startsWith("Replace \"" + kPut + "\" on the server (")) << text.toStdString();
  }
  EXPECT_TRUE(remote_->get(kPut.toStdString()) == bytes) << remote_->failure();
  // Exactly one node, whether Put created the file or replaced one already listed.
  EXPECT_EQ(h.childrenOf(testNode("")).count(kPut + ":leaf"), 1);
}

TEST_P(AnyServer, AFailedGetLeavesTheLocalFile) {
  connect();
  openTestFolder();
  WindowHarness& h = *harness_;
  const QString missing = "vantreo-window-missing.bin";
  writeBytes(localFolder() / missing.toStdString(), "keep me");
  // The node is added by hand because nothing was put on the server under this name, and Get works
  // on the selected node.
  h->TreeView1->add(testNode(""), toolkit::Relationship::Child, testNode(missing),
                    testNode(missing), toolkit::NodeKind::File);
  selectNode(testNode(missing));
  h.boxes.answer({toolkit::MsgAnswer::Yes});  // to replace the local file
  h->cmdGet_Click();
  EXPECT_EQ(readBytes(localFolder() / missing.toStdString()), "keep me");
  // Stops the test before back() is called on an empty list. The error is looked for in the last
  // box, since the replace question may come before it.
  ASSERT_FALSE(h.boxes.texts().isEmpty());
  EXPECT_TRUE(h.boxes.texts().back().startsWith("FtpGetFile Err: "));
}

INSTANTIATE_FOR_ANY_SERVER(AnyServer);

}  // namespace
}  // namespace windowtest
