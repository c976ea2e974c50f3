// Files keep their times across a transfer: a Get takes the time the folder's listing gave, a
// Put sends the local file's time where the server lists MFMT.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "inet_fixture.h"

namespace inettest {
namespace {

using namespace inet;

constexpr std::int64_t kServerTime = 1'592'222'400;  // 2020-06-15 12:00 UTC
constexpr std::int64_t kLocalTime = 1'655'294'400;   // 2022-06-15 12:00 UTC

std::int64_t modifiedOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

void setModified(const fs::path& path, std::int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class InetTimesTest : public InetTest {
 protected:
  void prepareServerFolder(const fs::path& root) override {
    writeFile(root / "old.txt", "old");
    setModified(root / "old.txt", kServerTime);
  }
};

TEST_P(InetTimesTest, AGetKeepsTheListedTimeAndAPutSendsItsOwnWhereTheServerTakesIt) {
  list(connection_);
  ASSERT_TRUE(inet_->FtpGetFileA(connection_, "old.txt", (localFolder_ / "old.txt").string(), false,
                                 0, FTP_TRANSFER_TYPE_BINARY, 0));
  if (GetParam() == ServerKind::Pyftpdlib) {
    EXPECT_EQ(modifiedOf(localFolder_ / "old.txt"), kServerTime);  // MLSD's exact time
  } else {
    // `ls -l` shows a file of another year with its day alone, in the server's time zone.
    EXPECT_NEAR(modifiedOf(localFolder_ / "old.txt"), kServerTime, 86'400);
  }
  writeFile(localFolder_ / "new.txt", "new");
  setModified(localFolder_ / "new.txt", kLocalTime);
  ASSERT_TRUE(inet_->FtpPutFileA(connection_, (localFolder_ / "new.txt").string(), "new.txt",
                                 FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(readFile(serverRoot_ / "new.txt"), "new");
  // vsftpd lists no MFMT: its file keeps the time it was written.
  if (GetParam() == ServerKind::Pyftpdlib) {
    EXPECT_EQ(modifiedOf(serverRoot_ / "new.txt"), kLocalTime);
  } else {
    EXPECT_GT(modifiedOf(serverRoot_ / "new.txt"), kLocalTime);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, InetTimesTest,
                         testing::Values(ServerKind::Pyftpdlib, ServerKind::Vsftpd), kindName);

}  // namespace
}  // namespace inettest
