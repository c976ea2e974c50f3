// The fixture of the FTP library's integration tests: a real server on a fresh folder, the
// libcurl engine logged in to it, and helpers to read listings and files.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/inet/curl_wininet.h"
#include "support/ftp_server.h"
#include "support/remote_tree.h"

namespace inettest {

namespace fs = std::filesystem;
using inet::DWORD;
using inet::HINTERNET;
using testsupport::ServerKind;

// Short enough that a frozen server fails a test quickly, long enough for a loaded machine.
inline inet::EngineTimeouts testTimeouts() {
  return {10, 10, 10};
}

fs::path makeTemporaryFolder(const char* what);  // empty on failure
void removeFolder(const fs::path& folder);       // also with read-only folders inside
std::string readFile(const fs::path& path);
// The library's last response for the calling thread, whole.
std::string lastResponseOf(inet::WinInet& inet);
void writeFile(const fs::path& path, const std::string& bytes);
std::vector<std::string> folderNames(const fs::path& folder);  // sorted
// True once a download's temporary file in `folder` holds data; never throws.
bool downloadHasStarted(const fs::path& folder);
// Runs `act` on its own thread as soon as a download into `folder` has started.
class WhenDownloadStarts {
 public:
  WhenDownloadStarts(fs::path folder, std::function<void()> act);
  ~WhenDownloadStarts();  // stops watching

 private:
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

struct Listed {
  std::vector<std::pair<std::string, DWORD>> entries;  // name, attributes; sorted
  DWORD firstError = 0;                                // error of FtpFindFirstFileA, else 0
  DWORD endError = 0;                                  // error that ended the listing
};

class InetTest : public testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Overridden by suites that need files on the server before it starts. Files listed in
  // serverTree() are made on any server (through FTP on an external one, in a folder of the
  // test's own); prepareServerFolder() writes on the served folder's disk (links, sizes).
  virtual void prepareServerFolder(const fs::path& /*root*/) {}
  virtual testsupport::RemoteTree serverTree() const { return {}; }
  virtual testsupport::ServerOptions serverOptions() const { return {}; }
  // Why the suite cannot run against an external server (it reads or writes the served
  // folder's disk, or stops the server); empty when it can.
  virtual std::string onlyOwnServersBecause() const {
    return "reads or writes the served folder on this machine's disk";
  }

  bool external() const { return GetParam() == ServerKind::External; }
  // A new connection in passive mode; 0 with the error in the engine otherwise.
  HINTERNET connect(DWORD flags = inet::INTERNET_FLAG_PASSIVE);
  Listed list(HINTERNET connection);
  std::string lastResponse();
  std::string currentDirectory(HINTERNET connection);
  // Absolute server path of `name` below the folder the tests work in.
  std::string remotePath(const std::string& name) const;
  // The folder the tests work in: the test folder, or on an external server a fresh folder
  // below it that holds serverTree().
  std::string workDirectory() const { return workDirectory_; }
  // The bytes of `relative` below the work directory: read on the served folder's disk, or on
  // an external server fetched through the library (binary) at the end of a test.
  std::string serverFile(const std::string& relative);

  fs::path serverRoot_;   // served folder (own servers)
  fs::path localFolder_;  // the client's side
  std::unique_ptr<testsupport::FtpServer> server_;
  std::vector<std::string> commands_;  // what the engine sent
  std::unique_ptr<inet::WinInet> inet_;
  HINTERNET session_ = 0;
  HINTERNET connection_ = 0;  // logged in and in the test folder

 private:
  void makeWorkDirectoryOnExternalServer();
  std::string workDirectory_;
};

std::string kindName(const testing::TestParamInfo<ServerKind>& info);

}  // namespace inettest

#define INSTANTIATE_FOR_EVERY_SERVER(Suite)                                                        \
  INSTANTIATE_TEST_SUITE_P(Servers, Suite, testing::ValuesIn(testsupport::serverKindsUnderTest()), \
                           inettest::kindName)
