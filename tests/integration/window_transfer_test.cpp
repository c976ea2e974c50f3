// Get and Put in the real window against real servers, with the bytes checked on disk.
#include <algorithm>

#include "integration/window_fixture.h"

namespace windowtest {
namespace {

// On an external server the files are in a folder of the test's own, which the tests open first;
// what stands for the login directory there is that folder.
class Transfer : public ServerWindow {
 protected:
  testsupport::RemoteTree tree() const override {
    return {{"docs", "docs/old", "incoming", "locked"},
            {{"docs/old/deep.bin", randomBytes(300000, 1)}, {"top.txt", "top\r\n"}}};
  }
  testsupport::ServerOptions options() const override { return withLockedFolder(); }
  void openDocsOld() {
    harness_->doubleClickNode(workNode("docs"));
    harness_->doubleClickNode(workNode("docs/old"));
  }
};

TEST_P(Transfer, GetOfAFileTwoFoldersDown) {
  connectAndOpenWork();
  openDocsOld();
  WindowHarness& h = *harness_;
  writeBytes(localFolder() / "deep.bin", "an older local file");
  selectWork("docs/old/deep.bin");
  h.boxes.answer({toolkit::MsgAnswer::Yes});
  h->cmdGet_Click();
  EXPECT_EQ(h.boxes.texts().size(), 1) << "only the question to replace the older file";
  EXPECT_TRUE(readBytes(localFolder() / "deep.bin") == remoteBytes("docs/old/deep.bin"));
  EXPECT_EQ(h->File1->findItems("deep.bin", Qt::MatchExactly).size(), 1);
}

TEST_P(Transfer, AFailedGetLeavesTheLocalFileAndRefreshesFirst) {
  connectAndOpenWork();
  WindowHarness& h = *harness_;
  for (const char* below : {"docs", "missing.txt"}) {
    SCOPED_TRACE(below);
    const QString name = QString(below);
    writeBytes(localFolder() / below, "keep me");
    if (std::string(below) == "missing.txt")
      h->TreeView1->add(workNode(""), toolkit::Relationship::Child, workNode(name), workNode(name),
                        toolkit::NodeKind::File);
    selectWork(name);
    writeBytes(localFolder() / "appeared.txt", "x");
    bool listedBeforeDialog = false;
    h.boxes.onShow = [&](const QString&) {
      listedBeforeDialog = !h->File1->findItems("appeared.txt", Qt::MatchExactly).isEmpty();
    };
    h.boxes.clear();
    h.boxes.answer({toolkit::MsgAnswer::Yes});  // to replace the local file
    h->cmdGet_Click();
    EXPECT_EQ(readBytes(localFolder() / below), "keep me");
    EXPECT_TRUE(listedBeforeDialog);
    ASSERT_FALSE(h.boxes.texts().isEmpty());
    EXPECT_TRUE(h.boxes.texts().back().startsWith("FtpGetFile Err: "));
    for (const auto& entry : fs::directory_iterator(localFolder()))
      EXPECT_TRUE(entry.path().filename() == below || entry.path().filename() == "appeared.txt" ||
                  entry.path().filename() == "data")
          << entry.path();
    h.boxes.onShow = {};
    fs::remove(localFolder() / below);
    fs::remove(localFolder() / "appeared.txt");
  }
}

// The root has no folder part to enter, so nothing is fetched.
TEST_P(Transfer, GetOfTheRootAsksForADirectoryAndFetchesNothing) {
  connect();
  WindowHarness& h = *harness_;
  select("");
  h->cmdGet_Click();
  EXPECT_EQ(h.boxes.texts(), QStringList{"Please enter the directory to CD"});
  EXPECT_FALSE(fs::exists(localFolder() / server().toStdString()));
}

// On an external server the work folder, an open folder, stands in for the root.
TEST_P(Transfer, PutIntoTheRootAClosedAndAnOpenFolder) {
  connectAndOpenWork();
  WindowHarness& h = *harness_;
  const std::string bytes = randomBytes(200000, 2);
  writeBytes(localFolder() / "up.bin", bytes);
  selectLocalFile("up.bin");

  selectWork("");
  h->cmdPut_Click();
  EXPECT_TRUE(remoteBytes("up.bin") == bytes);
  EXPECT_TRUE(sorted(h.childrenOf(workNode(""))).contains("up.bin:leaf"));
  EXPECT_EQ(h->TreeView1->node(workNode("")).image(), external() ? "open" : "root");

  selectWork("incoming");
  h->cmdPut_Click();
  EXPECT_TRUE(remoteBytes("incoming/up.bin") == bytes);
  EXPECT_EQ(h->TreeView1->node(workNode("incoming")).image(), "open");
  EXPECT_EQ(h.childrenOf(workNode("incoming")), QStringList{"up.bin:leaf"});

  EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();

  selectWork("incoming");
  h.boxes.answer({toolkit::MsgAnswer::Yes});  // to replace the file just put
  h->cmdPut_Click();                          // already open: rebuilt, nothing twice
  EXPECT_EQ(h.childrenOf(workNode("incoming")), QStringList{"up.bin:leaf"});
  ASSERT_EQ(h.boxes.texts().size(), 1);
  EXPECT_TRUE(h.boxes.texts()[0].startsWith("Replace \"up.bin\" on the server (195.3 KiB, "))
      << h.boxes.texts()[0].toStdString();
}

// A name the open folder doesn't list goes straight to the server under that name; one it
// lists is replaced through a temporary name and a rename, so a broken upload never cuts the
// old file short. The new file's Put and the relisting take at most nine commands.
TEST_P(Transfer, APutOfANewFileGoesStraightToItsNameAReplacementThroughATemporaryOne) {
  connectAndOpenWork();
  WindowHarness& h = *harness_;
  h.doubleClickNode(workNode("incoming"));
  const std::string bytes = randomBytes(5000, 4);
  writeBytes(localFolder() / "new.bin", bytes);
  const auto storedTo = [](const std::vector<std::string>& commands) {
    std::vector<std::string> names;
    for (const std::string& command : commands) {
      if (!command.starts_with("STOR ")) continue;
      const std::string path = command.substr(5);
      names.push_back(path.substr(path.rfind('/') + 1));
    }
    return names;
  };
  const auto renames = [](const std::vector<std::string>& commands) {
    return std::count_if(commands.begin(), commands.end(), [](const std::string& command) {
      return command.starts_with("RNFR ") || command.starts_with("RNTO ");
    });
  };
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    selectLocalFile("new.bin");
    selectWork("incoming");
    if (replacing) h.boxes.answer({toolkit::MsgAnswer::Yes});
    takeCommands();
    h->cmdPut_Click();
    const std::vector<std::string> commands = takeCommands();
    std::string sent;
    for (const std::string& command : commands) sent += command + "|";
    EXPECT_TRUE(remoteBytes("incoming/new.bin") == bytes);
    EXPECT_EQ(h.childrenOf(workNode("incoming")), QStringList{"new.bin:leaf"});
    ASSERT_EQ(storedTo(commands).size(), 1u) << sent;
    EXPECT_EQ(storedTo(commands)[0] == "new.bin", !replacing) << sent;
    EXPECT_EQ(renames(commands), replacing ? 2 : 0) << sent;
    if (!replacing) {
      EXPECT_LE(commands.size(), 9u) << sent;
    }
  }
}

TEST_P(Transfer, AFailedPutLeavesTheNodeUnchanged) {
  if (external())
    GTEST_SKIP() << "needs a folder closed to uploads, which only our own servers make";
  connect();
  WindowHarness& h = *harness_;
  writeBytes(localFolder() / "up.txt", "up");
  selectLocalFile("up.txt");
  select("locked");
  h->cmdPut_Click();
  EXPECT_FALSE(fs::exists(serverFolder() / "locked/up.txt"));
  EXPECT_FALSE(fs::exists(serverFolder() / "up.txt")) << "never lands elsewhere";
  EXPECT_EQ(h->TreeView1->node(node("locked")).image(), "closed");
  EXPECT_TRUE(h.childrenOf(node("locked")).isEmpty());
  ASSERT_FALSE(h.boxes.texts().isEmpty());
  EXPECT_EQ(h.boxes.texts().back(), "FtpPutFile Err: 12003\r\nClose Connection and Session?");
}

TEST_P(Transfer, AHundredMebibytesGoDownAndUpByteForByte) {
  const std::string bytes = randomBytes(100 << 20, 3);
  putRemote("big.bin", bytes);
  connectAndOpenWork();
  WindowHarness& h = *harness_;
  selectWork("big.bin");
  h->cmdGet_Click();
  ASSERT_TRUE(h.boxes.shown.empty()) << h.boxes.texts().join("|").toStdString();
  EXPECT_TRUE(readBytes(localFolder() / "big.bin") == bytes);
  fs::rename(localFolder() / "big.bin", localFolder() / "big2.bin");
  selectLocalFile("big2.bin");
  selectWork("incoming");
  h->cmdPut_Click();
  EXPECT_TRUE(remoteBytes("incoming/big2.bin") == bytes);
}

INSTANTIATE_FOR_ANY_SERVER(Transfer);

}  // namespace
}  // namespace windowtest
