// Changing and reading the current directory through the FTP library.
#include <algorithm>

#include "inet_fixture.h"

namespace inettest {
namespace {

using namespace inet;

// Runs the library's directory calls against each server kind, on a served tree built so that a
// wrong turn shows. The tests change folder with absolute, relative and parent paths, then compare
// the directory the library reports with the full path expected, often backing that up with a
// listing or the commands recorded in commands_. Each test starts in the login folder or the
// test's own folder, and the derived class at the end repeats the idea where the log-in lands
// below the root.
class InetDirectoryTest : public InetTest {
 protected:
  testsupport::RemoteTree serverTree() const override {
    // "deeper" on top is where a relative change from the wrong place lands.
    testsupport::RemoteTree tree{{"sub", "sub/deeper", "deeper"},
                                 {{"sub/in-sub.txt", "s"}, {"top.txt", "t"}}};
    // The spaced names become folders of the tree, so a failed change into one points to how the
    // name was passed on.
    for (const std::string& name : spacedNames()) tree.folders.push_back(name);
    return tree;
  }
  // Some servers (pure-ftpd) turn a name's last space into "_" when they make it: a trailing
  // space is asked for on our own servers only.
  std::vector<std::string> spacedNames() const {
    if (external()) return {" two  spaces", "quote\"inside"};
    return {" two  spaces", " two  spaces ", "quote\"inside"};
  }
  std::string onlyOwnServersBecause() const override { return {}; }
  // Where the connection starts: the login directory, or on an external server the test's
  // folder below it.
  std::string start() const { return workDirectory(); }
  std::string below(const std::string& name) const { return remotePath(name); }
};

TEST_P(InetDirectoryTest, AbsoluteRelativeAndParentChanges) {
  EXPECT_EQ(currentDirectory(connection_), start());
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, below("sub")));
  EXPECT_EQ(inet_->GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(currentDirectory(connection_), below("sub"));
  // A "deeper" exists in the starting folder too, so success alone proves little: the path checked
  // next tells which one was entered.
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, "deeper"));
  EXPECT_EQ(currentDirectory(connection_), below("sub/deeper"));
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, ".."));
  EXPECT_EQ(currentDirectory(connection_), below("sub"));
  const Listed listed = list(connection_);
  EXPECT_EQ(listed.entries,
            (std::vector<std::pair<std::string, DWORD>>{{"deeper", FILE_ATTRIBUTE_DIRECTORY},
                                                        {"in-sub.txt", FILE_ATTRIBUTE_NORMAL}}));
}

TEST_P(InetDirectoryTest, NamesWithSpacesAndQuotesAreKeptWhole) {
  for (const std::string& name : spacedNames()) {
    // The brackets make leading and trailing spaces visible in a failure message.
    SCOPED_TRACE("[" + name + "]");
    ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, below(name))) << lastResponse();
    EXPECT_EQ(currentDirectory(connection_), below(name));
  }
}

TEST_P(InetDirectoryTest, RefusedChangeKeepsTheConnectionAndTheDirectory) {
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, below("sub")));
  // Forgets the first log-in, so the count at the end sees only log-ins caused by the refused
  // change or what follows it.
  commands_.clear();
  EXPECT_FALSE(inet_->FtpSetCurrentDirectoryA(connection_, "missing"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_EQ(lastResponse().substr(0, 4), "550 ");
  EXPECT_EQ(currentDirectory(connection_), below("sub"));
  const Listed listed = list(connection_);
  EXPECT_EQ(listed.endError, ERROR_NO_MORE_FILES);
  EXPECT_EQ(listed.entries.size(), 2u);
  // The same control connection all along: no second log-in.
  EXPECT_EQ(std::count(commands_.begin(), commands_.end(), "PASS ****"), 0);
}

TEST_P(InetDirectoryTest, CurrentDirectoryBufferTooSmallTellsTheSizeNeeded) {
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, below("sub")));
  const std::string expected = below("sub");
  std::vector<char> buffer(expected.size() + 1);
  // The length goes in as the buffer's capacity. For a 4-character path such as "/sub", 4 is
  // refused and comes back as 5, counting the NUL; the second call passes that 5 and gets 4, the
  // length without it.
  DWORD length = static_cast<DWORD>(expected.size());  // no room for the NUL
  EXPECT_FALSE(inet_->FtpGetCurrentDirectoryA(connection_, buffer.data(), &length));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, expected.size() + 1);
  EXPECT_TRUE(inet_->FtpGetCurrentDirectoryA(connection_, buffer.data(), &length));
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(std::string(buffer.data()), expected);
}

TEST_P(InetDirectoryTest, RelativeChangeAfterTheServerCameBackStartsFromTheCurrentDirectory) {
  if (external()) GTEST_SKIP() << "restarts the server, which only our own servers can";
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, below("sub")));
  server_->kill();
  server_->restart();
  commands_.clear();
  // A new log-in starts in the login directory, which has a "deeper" of its own, so a change sent
  // without first returning to "sub" would succeed in the wrong place.
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, "deeper")) << inet_->GetLastError();
  EXPECT_EQ(currentDirectory(connection_), below("sub/deeper"));
  EXPECT_EQ(std::count(commands_.begin(), commands_.end(), "PASS ****"), 1);  // it reconnected
  // Both "deeper" folders are empty, so this rules out a listing of "sub" or the starting folder,
  // while the path check above tells the two apart.
  EXPECT_EQ(list(connection_).entries.size(), 0u);
}

INSTANTIATE_FOR_EVERY_SERVER(InetDirectoryTest);

// vsftpd without chroot logs in to the served folder's absolute path.
class InetLoginDirectoryTest : public InetDirectoryTest {
 protected:
  std::string onlyOwnServersBecause() const override {
    return "compares the login directory with the served folder's path on this machine";
  }
  testsupport::ServerOptions serverOptions() const override {
    return testsupport::loginBelowRoot();
  }
};

TEST_P(InetLoginDirectoryTest, LoginDirectoryBelowTheRootIsWhereThingsHappen) {
  if (GetParam() == ServerKind::Vsftpd) {
    EXPECT_EQ(server_->loginDirectory(), serverRoot_.string());
  }
  EXPECT_EQ(currentDirectory(connection_), server_->loginDirectory());
  writeFile(localFolder_ / "up.txt", "u");
  // The bare remote name is used before any change of directory, so the file reaches the served
  // folder only if the name is resolved against the login directory.
  ASSERT_TRUE(inet_->FtpPutFileA(connection_, (localFolder_ / "up.txt").string(), "up.txt",
                                 FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(readFile(serverRoot_ / "up.txt"), "u");
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, below("sub")));
  // The two are "deeper" and "in-sub.txt"; the upload went to the folder above.
  EXPECT_EQ(list(connection_).entries.size(), 2u);
}

// The base class's tests belong to its own suite, so only the test above runs with this log-in.
INSTANTIATE_FOR_EVERY_SERVER(InetLoginDirectoryTest);

}  // namespace
}  // namespace inettest
