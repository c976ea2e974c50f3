// The SFTP fixture: server start, SSH files, connects.
#include "inet_sftp_fixture.h"

#include <signal.h>

#include <fstream>
#include <set>
#include <sstream>

#include "inet_fixture.h"

namespace inettest {

std::string allBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// sshd makes a session of processes for each connection, some of them handed to init while
// it runs: all of a session's, and their children, from one look at /proc, then killed.
void SftpTest::dropConnections() {
  struct Process {
    pid_t pid, parent, group;
  };
  std::vector<Process> all;
  for (const auto& item : std::filesystem::directory_iterator("/proc")) {
    const std::string name = item.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(item.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream fields(line.substr(end + 1));
    std::string state;
    Process process{std::stoi(name), -1, -1};
    fields >> state >> process.parent >> process.group;
    all.push_back(process);
  }
  std::set<pid_t> doomed;
  std::size_t found = 0;
  do {
    found = doomed.size();
    for (const Process& p : all) {
      if (p.parent == server_.pid() || doomed.contains(p.parent) || doomed.contains(p.group)) {
        doomed.insert(p.pid);
      }
    }
  } while (doomed.size() != found);
  for (const pid_t pid : doomed) ::kill(pid, SIGKILL);
}

void SftpTest::SetUp() {
  std::string whyNot;
  if (!server_.start(&whyNot)) GTEST_SKIP() << "no OpenSSH test server: " << whyNot;
  folder_ = makeTemporaryFolder("sftp-client");
  files_.knownHosts = (folder_ / "known_hosts").string();
  files_.userKnownHosts = (folder_ / "ssh_known_hosts").string();
  inet::EngineTimeouts timeouts = testTimeouts();
  timeouts.retryClock = &retryClock_;
  inet_ = inet::makeCurlWinInet(timeouts);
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
