// Connect, Disconnect and the remote tree against the scripted library: the exact error paths.
#include <gtest/gtest.h>

#include "support/fake_wininet.h"
#include "support/window_harness.h"

using toolkit::MsgAnswer;

namespace {

// Runs the window against a scripted FTP server. Node keys are paths that begin with the server
// text, such as srv/docs, and childrenOf gives each child as name:image, so one list comparison
// checks order, kind and folder state together.
class Browse : public testing::Test {
 protected:
  void SetUp() override {
    // The number is the Windows attribute value: 16 is a directory, 128 a normal file, 17 a
    // directory that is also read-only (16 + 1). The tests expect ro as a leaf, so 17 does not
    // count as a folder although its directory bit is set.
    library.listings["/"].entries = {{"docs", 16}, {"a.txt", 128}, {"ro", 17}};
    library.listings["/docs"].entries = {{"old", 16}, {"b.txt", 128}};
    harness.start();
  }
  // Must stay declared before the harness, which takes it in its initializer: members are built in
  // this order and destroyed in reverse, so the library outlives the window using it.
  FakeWinInet library;
  WindowHarness harness{library};
};

TEST_F(Browse, ConnectBuildsTheRootAndGivesWayToTheBrowser) {
  harness.connect("srv", "u", "p");
  // Index 1 is the second recorded call, so exactly one call comes before the connect. The flag is
  // compared in decimal, as std::to_string writes it.
  EXPECT_EQ(library.calls[1],
            "InternetConnectA srv u p " + std::to_string(inet::INTERNET_FLAG_PASSIVE));
  EXPECT_EQ(harness->TreeView1->node("srv").image(), "root");
  EXPECT_EQ(harness.childrenOf("srv"), (QStringList{"docs:closed", "a.txt:leaf", "ro:leaf"}));
  EXPECT_FALSE(harness->Picture1->isVisible());
  EXPECT_TRUE(harness.boxes.shown.empty());
}

TEST_F(Browse, EmptyServerFieldAsksForANameAndCallsNothing) {
  // Opening the window may already have recorded calls, so the test compares with this count and
  // not with zero.
  const size_t before = library.calls.size();
  harness.connect("", "u", "p");
  EXPECT_EQ(harness.boxes.texts(), QStringList{"Please enter a server name!"});
  EXPECT_EQ(library.calls.size(), before);
  EXPECT_TRUE(harness->Picture1->isVisible());
}

// Surrounding blanks are ignored, so blanks alone are no server name.
TEST_F(Browse, BlanksAreNoServerName) {
  harness.connect("  ", "u", "p");
  EXPECT_EQ(library.callCount("InternetConnectA"), 0);
  EXPECT_EQ(harness.boxes.texts(), QStringList{"Please enter a server name!"});
}

TEST_F(Browse, EmptyLoginDirectoryKeepsThePanel) {
  // With no listing for the login directory the connect itself still succeeds: the root appears
  // and the buttons switch to the connected state, but the panel stays because there is nothing to
  // browse.
  library.listings.clear();
  harness.connect("srv", "u", "p");
  EXPECT_EQ(harness.boxes.texts(), QStringList{"This directory is empty!"});
  EXPECT_TRUE(harness->TreeView1->node("srv"));
  EXPECT_TRUE(harness.childrenOf("srv").isEmpty());
  EXPECT_TRUE(harness->Picture1->isVisible());
  EXPECT_FALSE(harness->cmdConnect->isEnabled());
  EXPECT_TRUE(harness->cmdDisconnect->isEnabled());
  // Disconnect then Connect again with the same texts.
  harness->cmdDisconnect->click();
  EXPECT_FALSE(harness->TreeView1->node("srv"));
  // The session handle is valid after a disconnect, which is why the second Connect needs no new
  // session start from the user.
  EXPECT_NE(harness->hOpen, 0u);
  EXPECT_TRUE(harness->cmdConnect->isEnabled());
  harness->cmdConnect->click();
  EXPECT_TRUE(harness->TreeView1->node("srv"));
}

// The root carries the server text used at connect. Once the field reads "other", Disconnect
// leaves the "srv" root standing, yet still clears bConnected.
TEST_F(Browse, DisconnectAfterTheServerFieldChangedKeepsTheOldTree) {
  library.listings.clear();
  harness.connect("srv", "u", "p");
  harness->txtServer->setText("other");
  harness->cmdDisconnect->click();
  EXPECT_TRUE(harness->TreeView1->node("srv"));
  EXPECT_FALSE(harness->bConnected);
}

// Runs one failed login per answer to the message box. It needs no listings, because the connect
// fails before there is anything to list.
class FailedConnect : public testing::TestWithParam<MsgAnswer> {};

TEST_P(FailedConnect, ReportsAndKeepsThePanelWhateverTheAnswer) {
  FakeWinInet library;
  library.connectError = inet::ERROR_INTERNET_LOGIN_FAILURE;
  WindowHarness harness(library);
  harness.start();
  // Queued before the connect, since the box asks its question while connect is still running.
  harness.boxes.answer({GetParam()});
  harness.connect("srv", "u", "bad");
  EXPECT_EQ(harness.boxes.texts(),
            QStringList{"InternetConnect Err: 12015\r\nThe server did not accept the user name or "
                        "password.\r\nClose Connection and Session?"});
  EXPECT_TRUE(harness->Picture1->isVisible());
  EXPECT_FALSE(harness->bConnected);
  EXPECT_NE(harness->hOpen, 0u) << "a Yes opens the session again";
  EXPECT_EQ(harness->txtPassword->text(), "bad");
  EXPECT_TRUE(harness->cmdConnect->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(BothAnswers, FailedConnect,
                         testing::Values(MsgAnswer::Yes, MsgAnswer::No));

// Follows one folder through closed, open and closed again. The second double click on docs folds
// it by removing its children, so the nested old node must vanish as well.
TEST_F(Browse, DoubleClickOpensAndFoldsAFolder) {
  harness.connect("srv", "u", "p");
  harness.doubleClickNode("srv/docs");
  EXPECT_EQ(library.callCount("FtpSetCurrentDirectoryA /docs"), 1);
  EXPECT_EQ(harness->TreeView1->node("srv/docs").image(), "open");
  EXPECT_EQ(harness.childrenOf("srv/docs"), (QStringList{"old:closed", "b.txt:leaf"}));
  harness.doubleClickNode("srv/docs/old");  // empty folder: message, stays open without children
  EXPECT_EQ(harness.boxes.texts(), QStringList{"This directory is empty!"});
  harness.doubleClickNode("srv/docs");
  EXPECT_EQ(harness->TreeView1->node("srv/docs").image(), "closed");
  EXPECT_TRUE(harness.childrenOf("srv/docs").isEmpty());
  EXPECT_FALSE(harness->TreeView1->node("srv/docs/old")) << "the whole subtree goes";
}

TEST_F(Browse, DoubleClickOnTheRootOrALeafSendsNothing) {
  harness.connect("srv", "u", "p");
  // Taken after the connect, whose own calls would otherwise be counted against the double clicks.
  const size_t before = library.calls.size();
  harness.doubleClickNode("srv");
  harness.doubleClickNode("srv/a.txt");
  harness.doubleClickNode("srv/ro");  // a read-only folder (17) is a leaf here
  EXPECT_EQ(library.calls.size(), before);
  EXPECT_TRUE(harness.boxes.shown.empty());
}

// Calls the handler directly, as there is no node to click. Clearing the boxes between the halves
// keeps the first message out of the second comparison.
TEST_F(Browse, DoubleClickWithoutConnectionOrSelection) {
  harness->TreeView1_DblClick();
  EXPECT_EQ(harness.boxes.texts(), QStringList{"No in session!"});
  harness.boxes.clear();
  harness.connect("srv", "u", "p");
  harness->TreeView1->clearSelection();
  harness->TreeView1->select({});
  harness->TreeView1_DblClick();
  EXPECT_EQ(harness.boxes.texts(), QStringList{"no Selection to enumerate"});
}

// The node key leaves the login directory out: the folder is srv/docs in the tree while its
// listing is registered under /home/u/docs.
TEST_F(Browse, ARootChildBrowsesBelowTheLoginDirectory) {
  library.loginDirectory = "/home/u";
  library.listings["/home/u"] = library.listings["/"];
  library.listings["/home/u/docs"] = library.listings["/docs"];
  harness.connect("srv", "u", "p");
  harness.doubleClickNode("srv/docs");
  EXPECT_EQ(harness.childrenOf("srv/docs"), (QStringList{"old:closed", "b.txt:leaf"}));
  EXPECT_TRUE(harness.boxes.shown.empty());
}

TEST_F(Browse, AListingThatBreaksKeepsItsEntriesAndClosesTheFind) {
  // The error replaces the normal end of the listing, so old and b.txt are delivered first and are
  // in the tree when 12030 is reported.
  library.listings["/docs"].endError = inet::ERROR_INTERNET_CONNECTION_ABORTED;
  harness.connect("srv", "u", "p");
  harness.doubleClickNode("srv/docs");
  EXPECT_EQ(harness.boxes.texts(),
            QStringList{"InternetFindNextFile Err: 12030\r\nThe connection broke off before the "
                        "work was done.\r\nClose Connection and Session?"});
  EXPECT_EQ(harness.childrenOf("srv/docs"), (QStringList{"old:closed", "b.txt:leaf"}));
  // With a start position of 0, rfind can match at the front alone, so this checks that the last
  // call begins with InternetCloseHandle.
  EXPECT_EQ(library.calls.back().rfind("InternetCloseHandle", 0), 0u);
}

// The same broken listing as in the test before, but answered Yes: the tree is emptied, the
// connection handle drops to 0 and the login panel returns, while a fresh session handle is ready.
TEST_F(Browse, YesDuringAListingClosesTheSessionAndRemovesTheRoot) {
  library.listings["/docs"].endError = inet::ERROR_INTERNET_CONNECTION_ABORTED;
  harness.connect("srv", "u", "p");
  harness.boxes.answer({MsgAnswer::Yes});
  harness.doubleClickNode("srv/docs");
  EXPECT_FALSE(harness->TreeView1->node("srv"));
  EXPECT_EQ(treeprobe::rowsBelow(*harness->TreeView1->model()), 0);
  EXPECT_NE(harness->hOpen, 0u) << "opened again for the next Connect";
  EXPECT_EQ(harness->hConnect, 0u);
  EXPECT_TRUE(harness->Picture1->isVisible());
  EXPECT_FALSE(harness->bConnected);
  EXPECT_TRUE(harness->colNames.isEmpty());
}

TEST_F(Browse, ARefusedFolderIsReportedNotListedAndStaysClosed) {
  library.refusedDirectories = {"/docs"};
  harness.connect("srv", "u", "p");
  harness.doubleClickNode("srv/docs");
  // An assertion, not an expectation, because the next line indexes the second text and must not
  // run on a shorter list.
  ASSERT_EQ(harness.boxes.texts().size(), 2);
  EXPECT_EQ(harness.boxes.texts()[1], "rcd Err: 12003\r\nClose Connection and Session?");
  EXPECT_EQ(library.callCount("FtpFindFirstFileA"), 1) << "only the login directory's listing";
  EXPECT_TRUE(harness.childrenOf("srv/docs").isEmpty());
  EXPECT_EQ(harness->TreeView1->node("srv/docs").image(), "closed");
  // Lifting the refusal and clicking the same node again shows that a refused attempt leaves
  // nothing behind that blocks a retry.
  library.refusedDirectories.clear();
  harness.doubleClickNode("srv/docs");
  EXPECT_EQ(harness.childrenOf("srv/docs"), (QStringList{"old:closed", "b.txt:leaf"}));
}

// The folder opened stays in view, its first entries below it, however many there are.
TEST_F(Browse, ManyEntriesAreAddedWholeWithTheFolderInView) {
  // A reference, so the changes below reach the scripted listing itself.
  auto& entries = library.listings["/docs"].entries;
  entries.clear();
  // Names run from f0 to f39999. The count is beyond 32767, the largest value of a signed 16-bit
  // number.
  for (int i = 0; i < 40000; ++i) entries.push_back({"f" + std::to_string(i), 128});
  harness.connect("srv", "u", "p");
  harness.doubleClickNode("srv/docs");
  EXPECT_EQ(harness.childrenOf("srv/docs").size(), 40000);
  ASSERT_TRUE(harness->TreeView1->node("srv/docs/f39999"));
  const QRect viewport = harness->TreeView1->viewport()->rect();
  EXPECT_TRUE(viewport.contains(treeprobe::rectOf(*harness->TreeView1, "srv/docs")));
  EXPECT_TRUE(viewport.contains(treeprobe::rectOf(*harness->TreeView1, "srv/docs/f0")));
  EXPECT_FALSE(viewport.intersects(treeprobe::rectOf(*harness->TreeView1, "srv/docs/f39999")));
}

}  // namespace
