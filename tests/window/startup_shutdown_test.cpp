// Start-up order, the saved login through the window, "X", "_" and the other ways to close.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "support/fake_wininet.h"
#include "support/window_harness.h"
#include "support/work_files.h"

namespace {

// Starts and closes the main window in a temporary working directory and checks what it reads and
// leaves there, mainly CheckValue.dat for the tick box and Menu.dat for the saved login, compared
// as raw bytes with their CRLF line ends. Files and errors that affect start-up have to be in
// place before harness.start(). The harness counts calls that would end the program, so a test can
// go on after "X", and a second harness can stand for another run. The last test checks where the
// tree's pictures come from.
class Window : public testing::Test {
 protected:
  FakeWinInet library;
  WindowHarness harness{library};
};

TEST_F(Window, TickingTheBoxWritesTheChoiceAtOnce) {
  harness.start();
  // Each click replaces the file's content instead of adding a line. An unticked box is written as
  // 2, although its value() is 0.
  harness->Check1->click();
  EXPECT_EQ(readFile("CheckValue.dat"), "1\r\n");
  harness->Check1->click();
  EXPECT_EQ(readFile("CheckValue.dat"), "2\r\n");
}

struct RestoreCase {
  const char* name;
  QByteArray checkValue;  // "<none>": no file
  bool checked;
  QByteArray checkValueAfter;
};

class Restore : public testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, SetsTheBoxAndRewritesOnlyWhenChecked) {
  const RestoreCase& c = GetParam();
  FakeWinInet library;
  WindowHarness harness(library);
  if (c.checkValue != "<none>") writeFile("CheckValue.dat", c.checkValue);
  harness.start();
  EXPECT_EQ(harness->Check1->value(), c.checked ? 1 : 0);
  EXPECT_EQ(readFile("CheckValue.dat"), c.checkValueAfter);
  EXPECT_TRUE(harness.boxes.shown.empty());
}

// The last line decides: for 1, 2, 1 the box is ticked and the three lines shrink to a single 1.
// When the result is unticked nothing is written, so an empty file stays empty and a missing one
// is not created.
INSTANTIATE_TEST_SUITE_P(
    Cases, Restore,
    testing::Values(RestoreCase{"LastOfOneTwoOne", "1\r\n2\r\n1\r\n", true, "1\r\n"},
                    RestoreCase{"Two", "2\r\n", false, "2\r\n"},
                    RestoreCase{"Empty", "", false, ""},
                    RestoreCase{"Missing", "<none>", false, "<missing>"}),
    [](const testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

TEST_F(Window, XWithTheBoxCheckedSavesTheLoginProtectedAndEnds) {
  harness.start();
  harness->Check1->click();
  harness->txtServer->setText("ftp.example.com");
  // The comma checks that the quotes keep a user name together as one field when it is read back.
  harness->txtUser->setText("me, myself");
  harness->txtPassword->setText("s3cret-pass");
  harness->Check2->click();
  EXPECT_EQ(harness.endNowCalls, 1);
  const QByteArray menu = readFile("Menu.dat");
  EXPECT_TRUE(menu.startsWith("\"ftp.example.com\"\r\n\"me, myself\"\r\n\"")) << menu.constData();
  EXPECT_FALSE(menu.contains("s3cret-pass"));
  EXPECT_EQ(QFile::permissions("Menu.dat") & 0x0077, 0);  // no group or other bits
  // The next run restores it.
  FakeWinInet nextLibrary;
  WindowHarness nextRun(nextLibrary);
  // nextRun has a work folder of its own, so the working directory and the data folder are pointed
  // at the first run's before start() restores the login.
  QDir::setCurrent(harness.workDir.path());
  qputenv("XDG_DATA_HOME", (harness.workDir.path() + "/data").toLocal8Bit());
  nextRun.start();
  EXPECT_EQ(nextRun->txtServer->text(), "ftp.example.com");
  EXPECT_EQ(nextRun->txtUser->text(), "me, myself");
  EXPECT_EQ(nextRun->txtPassword->text(), "s3cret-pass");
}

TEST_F(Window, XWithTheBoxCheckedWritesEvenEmptyFields) {
  harness.start();
  harness->Check1->click();
  harness->Check2->click();
  // Even an empty password gets a quoted third line. Its content is not compared here, only that
  // it begins.
  EXPECT_TRUE(readFile("Menu.dat").startsWith("\"\"\r\n\"\"\r\n\""));
}

TEST_F(Window, XWithTheBoxUncheckedWritesNoFile) {
  harness.start();
  harness->Check2->click();
  EXPECT_EQ(harness.endNowCalls, 1);
  EXPECT_FALSE(QFile::exists("Menu.dat"));
  // The box was never clicked, so no choice was written either; "X" doesn't create this file by
  // itself.
  EXPECT_FALSE(QFile::exists("CheckValue.dat"));
}

TEST_F(Window, XWhileConnectedDoesNotCloseTheConnection) {
  library.listings["/"].entries = {{"a.txt"}};
  harness.start();
  harness.connect("srv", "u", "p");
  const int closesBefore = library.callCount("InternetCloseHandle");
  harness->Check2->click();
  EXPECT_EQ(harness.endNowCalls, 1);
  EXPECT_EQ(library.callCount("InternetCloseHandle"), closesBefore);
  // The harness only counts the call to end, so the window lives on and can show that "X" leaves
  // the connection as it was.
  EXPECT_TRUE(harness->bConnected);
}

TEST_F(Window, AnyOtherCloseRunsTheUnloadAndSavesNothing) {
  library.listings["/"].entries = {{"a.txt"}};
  harness.start();
  harness->Check1->click();
  harness.connect("srv", "u", "p");
  const std::vector<inet::HINTERNET> handles = {harness->hConnect, harness->hOpen};
  // Cleared so that the comparison covers only what close() does; equality then demands exactly
  // these two handles in this order.
  library.closedHandles.clear();
  harness->close();
  EXPECT_EQ(library.closedHandles, handles) << "the connection first, then the session";
  EXPECT_EQ(harness->hOpen, 0u);
  EXPECT_EQ(harness->txtServer->text(), "srv") << "closing keeps the login as typed";
  // The box is ticked, so "X" would have saved the login here; an ordinary close does not.
  EXPECT_FALSE(QFile::exists("Menu.dat"));
  EXPECT_EQ(harness.endNowCalls, 0);
}

TEST_F(Window, AFailedOpeningIsReportedBeforeTheWindowShows) {
  writeFile("CheckValue.dat", "1\r\n");
  WindowHarness saver(library);  // writes a saved login for the run below
  // Building a second harness is followed by switching back to the first one's folder, so that
  // SaveLogin writes where harness.start() will read.
  QDir::setCurrent(harness.workDir.path());
  saver->Check1->setValue(1);
  saver->txtServer->setText("saved.example");
  saver->SaveLogin();
  // Set after the login is saved and before the start under test, which is the one that has to
  // fail.
  library.openError = inet::ERROR_INTERNET_INTERNAL_ERROR;
  // Starts as true so that the check below also fails if no box is shown and the callback never
  // runs.
  bool visibleDuringDialog = true;
  harness.boxes.onShow = [&](const QString&) { visibleDuringDialog = harness->isVisible(); };
  harness.boxes.answer({toolkit::MsgAnswer::Yes});
  harness.start();
  EXPECT_FALSE(visibleDuringDialog);
  EXPECT_TRUE(harness->isVisible());
  EXPECT_TRUE(harness->cmdConnect->isEnabled());
  EXPECT_EQ(harness->txtServer->text(), "saved.example");
  EXPECT_TRUE(harness->Picture1->isVisible());
}

TEST_F(Window, MinimizeOnEveryClick) {
  harness.start();
  harness->Check3->click();
  EXPECT_TRUE(harness->windowState() & Qt::WindowMinimized);
  EXPECT_EQ(harness->Check3->value(), 1);
  // The window is put back to normal between the clicks, so the second check can't pass on the
  // first click's minimizing.
  harness->setWindowState(Qt::WindowNoState);
  harness->Check3->click();
  EXPECT_TRUE(harness->windowState() & Qt::WindowMinimized);
  EXPECT_EQ(harness->Check3->value(), 0) << "the second click raises the button again";
}

}  // namespace

namespace {

// The four pictures always load: from the working directory, or from the built-in copies
// when a file is missing or is not a picture.
TEST(TreeImages, FallBackToTheBuiltInCopies) {
  FakeWinInet library;
  WindowHarness harness(library);
  // Each key gets a different case: open.bmp is not a picture, closed.bmp is a valid copy,
  // leaf.bmp is a picture of the test's own and root has no file at all.
  writeFile("open.bmp", "not a bitmap");
  QFile::copy(":/assets/closed.bmp", "closed.bmp");
  QImage red(16, 16, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save("leaf.bmp", "BMP"));
  harness.start();
  for (const char* key : {"open", "closed", "leaf", "root"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(harness->ImageList1.picture(key).isNull());
  }
  EXPECT_EQ(harness->ImageList1.picture("leaf").toImage().pixelColor(8, 8), QColor(Qt::red))
      << "a picture in the working directory is used";
  // The fifth key draws a link not yet opened with the closed folder's picture.
  EXPECT_EQ(harness->ImageList1.count(), 5);
  EXPECT_EQ(harness->ImageList1.picture("link").toImage(),
            harness->ImageList1.picture("closed").toImage());
  // Compares addresses: the tree must use the window's own list, not another one with the same
  // pictures.
  EXPECT_EQ(harness->TreeView1->imageList(), &harness->ImageList1);
  EXPECT_EQ(harness->TreeView1->treeStyle(),
            toolkit::TreeStyle::Lines | toolkit::TreeStyle::Pictures)
      << "the classic style 5: lines and pictures without plus/minus buttons";
}

}  // namespace
