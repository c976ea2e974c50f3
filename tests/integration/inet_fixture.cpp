// The integration fixture: temporary folders, server start, log-in, listing and file helpers.
#include "inet_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace inettest {

fs::path makeTemporaryFolder(const char* what) {
  std::string pattern =
      (fs::temp_directory_path() / (std::string("vantreo-") + what + "-XXXXXX")).string();
  // mkdtemp writes the unique name over the six X's, so the pattern must be a writable string and
  // afterwards holds the folder's path.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void removeFolder(const fs::path& folder) {
  // Empty when no folder was made, as for the served root of an external server.
  if (folder.empty()) return;
  std::error_code ignored;
  // Read-only folders would stop the removal when not running as root.
  for (const auto& item : fs::recursive_directory_iterator(folder, ignored)) {
    // is_directory follows links, so the link test keeps permissions outside the tree unchanged.
    // The iterator enters a folder only on its next step, after the rights were added.
    if (item.is_directory(ignored) && !item.is_symlink(ignored)) {
      fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(folder, ignored);
}

std::string kindName(const testing::TestParamInfo<ServerKind>& info) {
  return testsupport::serverKindName(info.param);
}

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that can't be opened reads as an empty string, the same as an empty file.
  bytes << file.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> names;
  // Throws when the folder can't be opened; names starting with a dot are included.
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool downloadHasStarted(const fs::path& folder) {
  std::error_code error;
  // The error_code overloads matter on the watcher's thread, where an escaping exception would end
  // the process. A missing folder simply gives false.
  for (fs::directory_iterator item(folder, error), end; !error && item != end;
       item.increment(error)) {
    // Kept apart from the loop's error, so a file renamed or removed meanwhile only skips this
    // entry. A failed file_size returns the largest value, which is above 0, hence the check of
    // the code too.
    std::error_code ignored;
    if (item->path().filename().string().starts_with(".vantreo-download-") &&
        fs::file_size(item->path(), ignored) > 0 && !ignored) {
      return true;
    }
  }
  return false;
}

// The thread starts in the initializer list and reads done_ at once, so done_ must stay declared
// before watcher_. Returning after act makes it run at most once.
WhenDownloadStarts::WhenDownloadStarts(fs::path folder, std::function<void()> act)
    : watcher_([this, folder = std::move(folder), act = std::move(act)] {
        while (!done_) {
          if (downloadHasStarted(folder)) return act();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }) {}

WhenDownloadStarts::~WhenDownloadStarts() {
  // The flag is read only between polls, so an act already running finishes before the join
  // returns.
  done_ = true;
  watcher_.join();
}

void InetTest::SetUp() {
  if (external() && !onlyOwnServersBecause().empty()) {
    GTEST_SKIP() << "runs on our own servers only: " << onlyOwnServersBecause();
  }
  localFolder_ = makeTemporaryFolder("local");
  // The served folder is filled before the server starts; for an external server serverRoot_ stays
  // empty.
  if (!external()) {
    serverRoot_ = makeTemporaryFolder("served");
    prepareServerFolder(serverRoot_);
    testsupport::writeTree(serverRoot_, serverTree());
  }
  std::string whyNot;
  server_ = testsupport::FtpServer::start(GetParam(), serverRoot_, serverOptions(), &whyNot);
  if (!server_) SKIP_OR_FAIL_WITHOUT_SERVER(GetParam(), whyNot);
  inet_ = inet::makeCurlWinInet(
      testTimeouts(),
      inet::commandsTo([this](const std::string& command) { commands_.push_back(command); }));
  session_ = inet_->InternetOpenA("Vantreo", inet::INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  ASSERT_NE(session_, 0u);
  connection_ = connect();
  ASSERT_NE(connection_, 0u) << "error " << inet_->GetLastError() << ": " << lastResponse();
  workDirectory_ = server_->testDirectory();
  // Comes last because it needs the logged-in connection, and a failed assertion in it returns
  // only from the helper.
  if (external()) makeWorkDirectoryOnExternalServer();
}

// A folder of the test's own, so that what earlier runs or other tests left does not count.
void InetTest::makeWorkDirectoryOnExternalServer() {
  // remotePath still builds on the test directory here; from now on it builds on the new folder.
  // Setting the member before making the tree lets TearDown remove a half-made one.
  workDirectory_ = remotePath(testsupport::folderNameForRunningTest());
  const std::string failure =
      testsupport::makeThroughServer(*server_, workDirectory_, serverTree());
  ASSERT_EQ(failure, "") << server_->log();
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, workDirectory_)) << lastResponse();
}

void InetTest::TearDown() {
  // SetUp may have stopped at any step, so each member is checked. The remote folder goes while
  // the server object still exists.
  if (external() && server_ && workDirectory_ != server_->testDirectory()) {
    testsupport::removeThroughServer(*server_, workDirectory_, serverTree());
  }
  // The handle is closed through the engine, so this precedes its reset; the folders go after the
  // server that uses them.
  if (inet_ && session_ != 0) inet_->InternetCloseHandle(session_);
  inet_.reset();
  server_.reset();
  removeFolder(serverRoot_);
  removeFolder(localFolder_);
}

HINTERNET InetTest::connect(DWORD flags) {
  return inet_->InternetConnectA(session_, server_->serverText(),
                                 inet::INTERNET_INVALID_PORT_NUMBER, server_->user(),
                                 server_->password(), inet::INTERNET_SERVICE_FTP, flags, 0);
}

Listed InetTest::list(HINTERNET connection) {
  Listed listed;
  inet::WIN32_FIND_DATA record;
  const HINTERNET find = inet_->FtpFindFirstFileA(connection, "*.*", &record, 0, 0);
  if (find == 0) {
    listed.firstError = inet_->GetLastError();
    return listed;
  }
  // The first call already filled the record, so it is stored before the next one is asked for.
  do {
    listed.entries.emplace_back(record.cFileName, record.dwFileAttributes);
  } while (inet_->InternetFindNextFileA(find, &record));
  // Read before the handle is closed, since that call may change the error. The loop ends alike at
  // the last entry and on a failure; only this code tells them apart.
  listed.endError = inet_->GetLastError();
  inet_->InternetCloseHandle(find);
  std::sort(listed.entries.begin(), listed.entries.end());
  return listed;
}

std::string lastResponseOf(inet::WinInet& inet) {
  DWORD code = 0;
  DWORD length = 0;
  // Without a buffer this call only yields the length. A reply of 21 characters gets a 22-byte
  // buffer, cut back to 21 below.
  inet.InternetGetLastResponseInfoA(&code, nullptr, &length);
  std::string text(length + 1, '\0');
  inet.InternetGetLastResponseInfoA(&code, text.data(), &length);
  text.resize(length);
  return text;
}

std::string InetTest::lastResponse() {
  return lastResponseOf(*inet_);
}

std::string InetTest::currentDirectory(HINTERNET connection) {
  char buffer[inet::MAX_PATH] = {};
  // Goes in as the buffer's size and comes back as the path's length.
  DWORD length = sizeof buffer;
  if (!inet_->FtpGetCurrentDirectoryA(connection, buffer, &length)) return "<error>";
  return std::string(buffer, length);
}

std::string InetTest::serverFile(const std::string& relative) {
  if (!external()) return readFile(serverRoot_ / relative);
  const fs::path local = localFolder_ / ".server-file";
  if (!inet_->FtpGetFileA(connection_, remotePath(relative), local.string(), false, 0,
                          inet::FTP_TRANSFER_TYPE_BINARY, 0)) {
    return "<not fetched: " + lastResponse() + ">";
  }
  std::string bytes = readFile(local);
  // Removed so that a later look into localFolder_ doesn't find it.
  fs::remove(local);
  return bytes;
}

std::string InetTest::remotePath(const std::string& name) const {
  const std::string base = workDirectory_.empty() ? server_->testDirectory() : workDirectory_;
  // Adds a slash only where the base lacks one: "/" gives "/ten.bin", "/a" gives "/a/ten.bin".
  return (base.ends_with('/') ? base : base + "/") + name;
}

}  // namespace inettest
