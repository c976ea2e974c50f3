// The SFTP fixture: server start, SSH files, connects.
#include "inet_sftp_fixture.h"

#include <fstream>

#include "inet_fixture.h"

namespace inettest {

void SftpTest::SetUp() {
  std::string whyNot;
  if (!server_.start(&whyNot)) GTEST_SKIP() << "no OpenSSH test server: " << whyNot;
  folder_ = makeTemporaryFolder("sftp-client");
  files_.knownHosts = (folder_ / "known_hosts").string();
  files_.userKnownHosts = (folder_ / "ssh_known_hosts").string();
  inet_ = inet::makeCurlWinInet(testTimeouts());
  session_ = inet_->InternetOpenA("Vantreo test", inet::INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  ASSERT_NE(session_, 0u);
}

void SftpTest::TearDown() {
  if (session_ != 0) inet_->InternetCloseHandle(session_);
  server_.stop();
  removeFolder(folder_);
}

void SftpTest::trustServer() {
  std::ofstream(files_.knownHosts, std::ios::app) << server_.knownHostsLine() << "\n";
}

inet::HINTERNET SftpTest::connect(const std::string& user, const std::string& password) {
  EXPECT_TRUE(inet_->InternetSetSshFilesA(session_, files_));
  return inet_->InternetConnectA(session_, "127.0.0.1",
                                 static_cast<inet::INTERNET_PORT>(server_.port()), user, password,
                                 inet::INTERNET_SERVICE_FTP, inet::INTERNET_FLAG_SFTP, 0);
}

// sshd logs each authentication request of a client at LogLevel DEBUG1.
int SftpTest::serverAuthentications() const {
  const std::string log = server_.log();
  int count = 0;
  for (std::size_t at = log.find("userauth-request"); at != std::string::npos;
       at = log.find("userauth-request", at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace inettest
