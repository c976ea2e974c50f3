// The linked drive, folder and file lists as the window wires them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/fake_wininet.h"
#include "support/window_harness.h"

namespace {

// Gives the window a drive list of its own and a real folder on disk, so the linked lists can be
// moved without depending on the machine's drives.
class LocalLists : public testing::Test {
 protected:
  void SetUp() override {
    QDir(harness.workDir.path()).mkpath("sub");
    QFile file(harness.workDir.path() + "/sub/inside.txt");
    // A failed assertion here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    harness.start();
  }
  FakeWinInet library;
  // Declared before the harness because the drive callback below reads it through this, possibly
  // as early as the harness constructor.
  const QString missingDrive = QStringLiteral("/no/such/drive");
  WindowHarness harness{library, [this] {
                          return QStringList{"/", QDir::currentPath(), missingDrive};
                        }};
};

TEST_F(LocalLists, OpeningAFolderMovesTheFileList) {
  const QString sub = harness.workDir.path() + "/sub";
  ASSERT_TRUE(harness->Dir1->setPath(sub));
  EXPECT_EQ(harness->File1->path(), sub);
  EXPECT_EQ(harness->File1->count(), 1);
  EXPECT_EQ(harness->File1->item(0)->text(), "inside.txt");
}

// Falling back moves all three lists together: drive, folder and file list end at "/", and no
// message box appears.
TEST_F(LocalLists, AnUnreadableDriveFallsBackToTheSystemDriveSilently) {
  harness->Drive1->setDrive(missingDrive);
  EXPECT_TRUE(harness.boxes.shown.empty());
  EXPECT_EQ(harness->Drive1->drive(), "/");
  EXPECT_EQ(harness->Dir1->path(), "/");
  EXPECT_EQ(harness->File1->path(), "/");
}

// Wherever the folder list goes, the drive list shows the drive holding it, without moving
// the lists to that drive's top.
TEST_F(LocalLists, TheDriveListFollowsTheFolderList) {
  const QString workDrive = harness->Drive1->drive();
  ASSERT_EQ(workDrive, QDir::currentPath());
  const QString sub = harness.workDir.path() + "/sub";
  // "/" is a prefix of every folder here, so for sub the deeper drive must win over "/". Visiting
  // "/" twice makes the drive list change in both directions.
  for (const QString& folder :
       {QStringLiteral("/"), sub, QStringLiteral("/"), harness.workDir.path()}) {
    SCOPED_TRACE(folder.toStdString());
    ASSERT_TRUE(harness->Dir1->setPath(folder));
    EXPECT_EQ(harness->Drive1->drive(), folder == "/" ? QStringLiteral("/") : workDrive);
    EXPECT_EQ(harness->Dir1->path(), QDir::cleanPath(folder));
    EXPECT_EQ(harness->File1->path(), QDir::cleanPath(folder));
  }
  EXPECT_TRUE(harness.boxes.shown.empty());
}

TEST_F(LocalLists, WorkBeforeDuringAndAfterAConnection) {
  library.listings["/"].entries = {{"a.txt"}};
  const QString sub = harness.workDir.path() + "/sub";
  // State carries over between the passes: the second connects and the third disconnects, so their
  // order matters.
  for (const char* stage : {"before", "connected", "after"}) {
    SCOPED_TRACE(stage);
    if (QString(stage) == "connected") harness.connect("srv", "u", "p");
    if (QString(stage) == "after") harness->cmdDisconnect_Click();
    EXPECT_TRUE(harness->Dir1->isEnabled());
    ASSERT_TRUE(harness->Dir1->setPath(sub));
    EXPECT_EQ(harness->File1->path(), sub);
    // Going back gives the next pass a real move into sub to observe.
    ASSERT_TRUE(harness->Dir1->setPath(harness.workDir.path()));
    EXPECT_EQ(harness->File1->path(), harness.workDir.path());
  }
}

}  // namespace
