// Get and Put against the scripted library: the guards, the messages and the calls they make.
#include <gtest/gtest.h>

#include <QFile>

#include "support/fake_wininet.h"
#include "support/window_harness.h"

namespace {

// Each test scripts what the server lists, opens the real window on it, selects nodes and clicks
// Get or Put, then reads two records: the messages in harness.boxes and the calls in
// library.calls. The listings must be filled before connecting, since the tree is built from them.
// An entry given 16 shows as a folder and one given 128 as a leaf.
class Transfer : public testing::Test {
 protected:
  void SetUp() override {
    library.listings["/"].entries = {{"docs", 16}, {"a.txt", 128}};
    library.listings["/docs"].entries = {{"b.txt", 128}};
    harness.start();
  }
  // Messages from connecting are dropped here, so a test that goes on to compare the whole list of
  // texts sees just what its own click caused.
  void connect() {
    harness.connect("srv", "u", "p");
    harness.boxes.clear();
  }
  void select(const QString& path) { harness->TreeView1->select(harness->TreeView1->node(path)); }
  // Puts a real file into the harness's working folder and makes it the current item of the local
  // list. The refresh has to come after the file is written, because the item is looked up in the
  // list's own rows.
  void addLocalFile(const QString& name) {
    QFile file(harness.workDir.path() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("local");
    file.close();
    harness->File1->refresh();
    const auto found = harness->File1->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    harness->File1->setCurrentItem(found.front());
  }
  FakeWinInet library;
  // Declared after the library because it is given a reference to it: members are built in this
  // order and destroyed in reverse, so the library outlives the window.
  WindowHarness harness{library};
};

TEST_F(Transfer, GetGuards) {
  harness->cmdGet_Click();
  EXPECT_EQ(harness.boxes.texts(), QStringList{"Not in session"});
  connect();
  harness->TreeView1->select({});
  harness->cmdGet_Click();
  EXPECT_EQ(harness.boxes.texts(), QStringList{"Please select the item to GET!"});
  EXPECT_EQ(library.callCount("FtpGetFileA"), 0);
}

TEST_F(Transfer, GetAsksTheServerForTheEntryInItsFolder) {
  connect();
  harness.doubleClickNode("srv/docs");
  select("srv/docs/b.txt");
  harness->cmdGet_Click();
  // The second call from the end must set the folder, because the get that follows sends the bare
  // name b.txt. Without that step the name would be looked up in whatever folder was current.
  EXPECT_EQ(library.calls.rbegin()[1], "FtpSetCurrentDirectoryA /docs/");
  EXPECT_EQ(library.calls.back(),
            "FtpGetFileA b.txt " + harness.workDir.path().toStdString() + "/b.txt 2");
  EXPECT_TRUE(harness.boxes.shown.empty());
}

// The root has no folder part to enter: nothing is fetched from whatever folder is current.
TEST_F(Transfer, GetOfTheRootAsksForADirectoryAndFetchesNothing) {
  connect();
  select("srv");
  harness->cmdGet_Click();
  EXPECT_EQ(harness.boxes.texts(), QStringList{"Please enter the directory to CD"});
  EXPECT_EQ(library.callCount("FtpGetFileA"), 0);
}

class UnsavableName : public testing::TestWithParam<const char*> {};

TEST_P(UnsavableName, IsRefusedBeforeAnythingIsSent) {
  FakeWinInet library;
  library.listings["/"].entries = {{GetParam(), 128}};
  WindowHarness harness(library);
  harness.start();
  harness.connect("srv", "u", "p");
  harness.boxes.clear();
  harness->TreeView1->select(harness->TreeView1->node(QString("srv/") + GetParam()));
  // Counting all calls, not just gets, proves that even the change of folder is not sent for a
  // refused name.
  const size_t before = library.calls.size();
  harness->cmdGet_Click();
  EXPECT_EQ(library.calls.size(), before);
  ASSERT_EQ(harness.boxes.texts().size(), 1);
  EXPECT_TRUE(harness.boxes.texts().front().contains("can't be saved"));
}

INSTANTIATE_TEST_SUITE_P(Names, UnsavableName, testing::Values("a\\b.txt", "..\\x", ".", ".."));

TEST_F(Transfer, PutGuards) {
  harness->cmdPut_Click();
  EXPECT_TRUE(harness.boxes.shown.empty()) << "without a connection nothing at all happens";
  connect();
  select("srv/a.txt");
  harness->cmdPut_Click();
  EXPECT_EQ(harness.boxes.texts(), QStringList{"Please select a remote directory to PUT to!"});
  harness.boxes.clear();
  harness->TreeView1->select({});
  harness->cmdPut_Click();
  EXPECT_EQ(harness.boxes.texts(), QStringList{"Please select a remote directory to PUT to!"});
  harness.boxes.clear();
  // With a remote folder selected and the local item cleared, the local file is the one thing
  // missing, so the message must change.
  select("srv/docs");
  harness->File1->setCurrentItem(nullptr);
  harness->cmdPut_Click();
  EXPECT_EQ(harness.boxes.texts(), QStringList{"Please select a local file to put"});
  EXPECT_EQ(library.callCount("FtpPutFileA"), 0);
}

TEST_F(Transfer, PutIntoTheRootLandsInTheLoginDirectory) {
  // The node "srv" stands for the login directory here, not for "/". The listing is copied to that
  // path so that the tree looks the same as in the other tests.
  library.loginDirectory = "/home/u";
  library.listings["/home/u"] = library.listings["/"];
  connect();
  addLocalFile("up.txt");
  select("srv");
  harness->cmdPut_Click();
  EXPECT_EQ(library.callCount("FtpSetCurrentDirectoryA /home/u"), 2);
  // The listing shows no up.txt: straight to its name.
  EXPECT_EQ(library.callCount("FtpPutFileA " + harness.workDir.path().toStdString() +
                              "/up.txt up.txt " + std::to_string(2 | inet::FTP_FLAG_TARGET_IS_NEW)),
            1);
  EXPECT_EQ(harness->TreeView1->node("srv").image(), "root");
  EXPECT_EQ(harness.childrenOf("srv"), (QStringList{"docs:closed", "a.txt:leaf", "up.txt:leaf"}));
}

// The error is scripted before the click. The folder must stay open with b.txt alone below it: a
// node for up.txt would show a file that the server did not take.
TEST_F(Transfer, AFailedPutLeavesTheNodeAsItWas) {
  library.putError = inet::ERROR_INTERNET_EXTENDED_ERROR;
  connect();
  harness.doubleClickNode("srv/docs");
  addLocalFile("up.txt");
  select("srv/docs");
  harness->cmdPut_Click();
  EXPECT_EQ(harness->TreeView1->node("srv/docs").image(), "open");
  EXPECT_EQ(harness.childrenOf("srv/docs"), QStringList{"b.txt:leaf"});
  EXPECT_EQ(harness.boxes.texts().back(), "FtpPutFile Err: 12003\r\nClose Connection and Session?");
}

}  // namespace

// Names a server may list but no command can carry: they show in the tree, and Get and Put
// refuse them before calling the library.
TEST_F(Transfer, NamesWithLineEndsOrNulShowButAreNotTransferred) {
  using namespace std::string_literals;
  // The s suffix makes a std::string that keeps the bytes after the NUL; a plain literal would end
  // at "nul". Sent as it stands, the folder's name would end one command line and begin another
  // with DELE.
  library.listings["/"].entries = {{"docs\r\nDELE x", 16}, {"nul\0name"s, 128}, {"cr\rname", 128}};
  library.listings["/docs\r\nDELE x"].entries = {};
  connect();
  for (const QString& name :
       {QStringLiteral("nul") + QChar(0) + QStringLiteral("name"), QStringLiteral("cr\rname")}) {
    ASSERT_TRUE(harness->TreeView1->node("srv/" + name));
    select("srv/" + name);
    harness.boxes.clear();
    harness->cmdGet_Click();
    ASSERT_EQ(harness.boxes.texts().size(), 1);
    EXPECT_TRUE(harness.boxes.texts().front().contains("can't be transferred"));
  }
  // A local file is made current first, so the refusal that follows can be put down to the remote
  // name and not to a missing selection.
  addLocalFile("up.txt");
  select("srv/docs\r\nDELE x");
  harness.boxes.clear();
  harness->cmdPut_Click();
  ASSERT_EQ(harness.boxes.texts().size(), 1);
  EXPECT_TRUE(harness.boxes.texts().front().contains("can't be transferred"));
  EXPECT_EQ(library.callCount("FtpGetFileA"), 0);
  EXPECT_EQ(library.callCount("FtpPutFileA"), 0);
}
