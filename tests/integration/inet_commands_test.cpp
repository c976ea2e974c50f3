// What the FTP library sends for each step of browsing: on a real network every awaited reply
// is a round trip, so no command the step does not need, whatever the server's own directory.
#include <chrono>

#include "inet_fixture.h"

namespace inettest {
namespace {

using namespace inet;
using Commands = std::vector<std::string>;

class InetCommandsTest : public InetTest {
 protected:
  std::string onlyOwnServersBecause() const override {
    return "makes links on the served folder's disk, restarts and freezes the server";
  }
  void prepareServerFolder(const fs::path& root) override {
    fs::create_directories(root / "sub");
    writeFile(root / "sub" / "inner.txt", "inner");
    fs::create_directories(root / "links");
    for (int i = 0; i < 20; ++i) {
      fs::create_directory_symlink("../sub", root / "links" / ("to-sub-" + std::to_string(i)));
      fs::create_symlink("../sub/inner.txt", root / "links" / ("to-file-" + std::to_string(i)));
    }
  }
  template <typename Step>
  Commands sent(Step step) {
    commands_.clear();
    step();
    return commands_;
  }
  // pyftpdlib speaks MLSD, which takes the folder; vsftpd only LIST, which lists where it is.
  std::string listing(const std::string& folder) const {
    return GetParam() == ServerKind::Pyftpdlib ? "MLSD " + folder : "LIST";
  }
  bool enter(const std::string& folder) {
    return inet_->FtpSetCurrentDirectoryA(connection_, folder);
  }
  void checkEachStep();
};

void InetCommandsTest::checkEachStep() {
  list(connection_);  // the connection's first listing: UTF-8 and the listing's type are set
  const std::string sub = remotePath("sub");
  EXPECT_EQ(sent([&] { EXPECT_TRUE(enter(sub)); }), Commands{"CWD " + sub});  // no PWD
  EXPECT_EQ(sent([&] { EXPECT_EQ(list(connection_).entries.size(), 1u); }),
            (Commands{"EPSV", listing(sub)}));
  for (const std::string& same : {sub, sub + "/", "/" + sub + "//"}) {
    EXPECT_EQ(sent([&] { EXPECT_TRUE(enter(same)); }), Commands{}) << same;
  }
  EXPECT_EQ(sent([&] {
              EXPECT_TRUE(inet_->FtpGetFileA(connection_, "inner.txt",
                                             (localFolder_ / "inner.txt").string(), false, 0,
                                             FTP_TRANSFER_TYPE_BINARY, 0));
            }),
            (Commands{"EPSV", "TYPE I", "RETR " + sub + "/inner.txt"}));
  writeFile(localFolder_ / "up.txt", "up");
  const Commands put = sent([&] {
    EXPECT_TRUE(inet_->FtpPutFileA(connection_, (localFolder_ / "up.txt").string(), "up.txt",
                                   FTP_TRANSFER_TYPE_BINARY, 0));
  });
  // pyftpdlib lists MFMT: the temporary file takes the local file's time before the rename.
  const bool keepsTime = GetParam() == ServerKind::Pyftpdlib;
  ASSERT_EQ(put.size(), keepsTime ? 5u : 4u);
  EXPECT_EQ(put[0], "EPSV");  // the type is still I
  EXPECT_TRUE(put[1].starts_with("STOR " + sub + "/.vantreo-upload-")) << put[1];
  const std::string temporary = put[1].substr(5);
  if (keepsTime) {
    EXPECT_TRUE(put[2].starts_with("MFMT ") && put[2].ends_with(" " + temporary)) << put[2];
  }
  EXPECT_EQ(put[keepsTime ? 3 : 2], "RNFR " + temporary);
  EXPECT_EQ(put[keepsTime ? 4 : 3], "RNTO " + sub + "/up.txt");
  EXPECT_EQ(readFile(serverRoot_ / "sub" / "up.txt"), "up");
  EXPECT_EQ(sent([&] { EXPECT_EQ(list(connection_).entries.size(), 2u); }),
            (Commands{"EPSV", "TYPE A", listing(sub)}));
}

TEST_P(InetCommandsTest, EachStepSendsOnlyWhatItNeeds) {
  checkEachStep();
}

// vsftpd without chroot logs in below "/": the full paths start from the login directory.
class InetCommandsBelowRootTest : public InetCommandsTest {
 protected:
  testsupport::ServerOptions serverOptions() const override {
    return testsupport::loginBelowRoot();
  }
};

TEST_P(InetCommandsBelowRootTest, EachStepSendsOnlyWhatItNeeds) {
  checkEachStep();
}

INSTANTIATE_FOR_EVERY_SERVER(InetCommandsBelowRootTest);

TEST_P(InetCommandsTest, LinksCostNothingUntilOneIsEntered) {
  list(connection_);
  const std::string links = remotePath("links");
  ASSERT_TRUE(enter(links));
  Listed listed;
  EXPECT_EQ(sent([&] { listed = list(connection_); }), (Commands{"EPSV", listing(links)}));
  ASSERT_EQ(listed.entries.size(), 40u);
  for (const auto& [name, attributes] : listed.entries) {
    // pyftpdlib tells a link's kind itself; a LIST shows only that it is a link.
    const DWORD kind =
        name.starts_with("to-sub-") ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    const DWORD expected = GetParam() == ServerKind::Pyftpdlib
                               ? kind
                               : FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    EXPECT_EQ(attributes, expected) << name;
  }
  EXPECT_TRUE(enter(links + "/to-sub-3"));
  EXPECT_EQ(list(connection_).entries.size(), 1u);
  EXPECT_FALSE(enter(links + "/to-file-3"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
}

TEST_P(InetCommandsTest, AfterTheServerCameBackAListingReadsTheRememberedFolder) {
  ASSERT_TRUE(enter(remotePath("sub")));
  list(connection_);
  server_->kill();
  server_->restart();
  commands_.clear();
  const Listed listed = list(connection_);
  EXPECT_EQ(listed.entries,
            (std::vector<std::pair<std::string, DWORD>>{{"inner.txt", FILE_ATTRIBUTE_NORMAL}}));
  EXPECT_EQ(std::count(commands_.begin(), commands_.end(), "PASS ****"), 1);  // it reconnected
}

// Closing says goodbye to the server, but a frozen one does not hold the caller for the whole
// reply time-out.
TEST_P(InetCommandsTest, ClosingOnAFrozenServerWaitsOnlyBrieflyForTheGoodbye) {
  list(connection_);
  server_->freeze();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(inet_->InternetCloseHandle(connection_));
  connection_ = 0;
  const auto waited = std::chrono::steady_clock::now() - start;
  server_->thaw();
  EXPECT_LT(waited, std::chrono::seconds(testTimeouts().responseSeconds / 2));
}

INSTANTIATE_FOR_EVERY_SERVER(InetCommandsTest);

}  // namespace
}  // namespace inettest
