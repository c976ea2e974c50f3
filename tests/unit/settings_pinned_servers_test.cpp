// The pinned-servers file: lines in and out, replacing a server's line, mode 0600, bad lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/pinned_servers.h"

namespace {

using inet::ServerTrust;

class PinnedServersTest : public testing::Test {
 protected:
  // The path is worked out from XDG_DATA_HOME, so pointing it into dir_ gives each test its own
  // file.
  void SetUp() override {
    old_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + "/data"));
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", old_); }
  // A missing file reads as no bytes, which the test of refused texts uses to show that nothing
  // was written.
  static QByteArray fileBytes() {
    QFile file(settings::pinnedServersPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static void writeBytes(const QByteArray& bytes) {
    // Saving makes the folder itself, but here no save has run yet.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings::pinnedServersPath()).absolutePath()));
    QFile file(settings::pinnedServersPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir dir_;
  QByteArray old_;
};

TEST_F(PinnedServersTest, LinesAreWrittenReplacedAndReadBack) {
  EXPECT_TRUE(settings::readPinnedServers().empty());
  ASSERT_TRUE(settings::savePinnedServer({"a.example:21", "sha256//AAAA="}));
  // An empty key is written as the word `tls` and must come back as an empty key, not as a missing
  // entry.
  ASSERT_TRUE(settings::savePinnedServer({"[::1]:2121", ""}));
  ASSERT_TRUE(settings::savePinnedServer({"a.example:21", "sha256//BBBB="}));
  // A server saved again moves to the end: a.example was first, and its new line now follows the
  // one for [::1].
  EXPECT_EQ(fileBytes(), "[::1]:2121 tls\na.example:21 sha256//BBBB=\n");
  const auto pinned = settings::pinnedServer("a.example:21");
  ASSERT_TRUE(pinned);
  EXPECT_EQ(pinned->pinnedKey, "sha256//BBBB=");
  ASSERT_TRUE(settings::pinnedServer("[::1]:2121"));
  EXPECT_EQ(settings::pinnedServer("[::1]:2121")->pinnedKey, "");
  // The port is part of the name, so a pin for port 21 says nothing about port 990.
  EXPECT_FALSE(settings::pinnedServer("a.example:990"));
}

TEST_F(PinnedServersTest, FileIsTheOwnersAloneBesideTheKey) {
  ASSERT_TRUE(settings::savePinnedServer({"h:21", "sha256//AAAA="}));
  EXPECT_EQ(settings::pinnedServersPath(), dir_.path() + "/data/vantreo/pinned-servers");
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(settings::pinnedServersPath()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(QFile::encodeName(dir_.path() + "/data/vantreo").constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PinnedServersTest, MalformedLinesAreSkippedAndDroppedOnTheNextSave) {
  // Only the first and last lines hold a server and a usable key. The others lack a key, name
  // another hash, are blank, have a third word or end right after `sha256//`.
  writeBytes(
      "good:21 sha256//AAAA=\nno-key:21\nbad:21 md5//x\n\nspaces:21 sha256//A B\n"
      "empty:21 sha256//\nverified:21 tls\r\n");
  const auto trusts = settings::readPinnedServers();
  ASSERT_EQ(trusts.size(), 2u);
  EXPECT_EQ(trusts[0].server, "good:21");
  EXPECT_EQ(trusts[1].server, "verified:21");
  ASSERT_TRUE(settings::savePinnedServer({"new:21", ""}));
  // The save writes the file anew from the lines understood, so the CR after `tls` goes as well.
  EXPECT_EQ(fileBytes(), "good:21 sha256//AAAA=\nverified:21 tls\nnew:21 tls\n");
}

TEST_F(PinnedServersTest, TextsThatWouldBreakALineAreRefused) {
  EXPECT_FALSE(settings::savePinnedServer({"", "sha256//AAAA="}));
  EXPECT_FALSE(settings::savePinnedServer({"a b:21", ""}));
  // Written as it is, this would make two lines, `h:21` and `x:21 tls`, and the second would read
  // back as a pin for another server.
  EXPECT_FALSE(settings::savePinnedServer({"h:21\nx:21", ""}));
  EXPECT_FALSE(settings::savePinnedServer({"h:21", "sha256//A\nB"}));
  EXPECT_TRUE(fileBytes().isEmpty());
}

}  // namespace
