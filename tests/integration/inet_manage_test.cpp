// The library's calls that change the server's files (make and remove folders, delete, rename,
// permissions) against real servers: what each returns, what it sends, and the served disk after.
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "inet_fixture.h"

namespace inettest {
namespace {

using namespace inet;

// The ways each call is tried: on a fitting target, a missing one, one in a folder closed to
// changes, and a name with a line end in it.
enum class Case { Success, Missing, Refused, LineEnd };

const char* caseName(Case c) {
  switch (c) {
    case Case::Success:
      return "success";
    case Case::Missing:
      return "missing target";
    case Case::Refused:
      return "refused";
    case Case::LineEnd:
      return "name with CR/LF";
  }
  return "";
}

struct Call {
  const char* what;
  // Makes the call on names relative to the test folder; `target` as the case names it.
  std::function<BOOL(WinInet&, HINTERNET, const std::string& target)> call;
  std::string success, missing, refused;
  // The successful call sends this command with the full path of this name.
  const char* sentCommand;
  const char* sentName;
  // How the served folder looks after the successful call.
  std::function<bool(const fs::path& root)> done;
};

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

const std::vector<Call>& calls() {
  static const std::vector<Call> table{
      {"FtpCreateDirectoryA",
       [](WinInet& i, HINTERNET c, const std::string& t) { return i.FtpCreateDirectoryA(c, t); },
       "made", "nowhere/made", "locked/made", "MKD", "made",
       [](const fs::path& r) { return fs::is_directory(r / "made"); }},
      {"FtpRemoveDirectoryA",
       [](WinInet& i, HINTERNET c, const std::string& t) { return i.FtpRemoveDirectoryA(c, t); },
       "empty", "absent", "locked/inside", "RMD", "empty",
       [](const fs::path& r) { return !fs::exists(r / "empty"); }},
      {"FtpDeleteFileA",
       [](WinInet& i, HINTERNET c, const std::string& t) { return i.FtpDeleteFileA(c, t); },
       "old.txt", "absent.txt", "locked/kept.txt", "DELE", "old.txt",
       [](const fs::path& r) { return !fs::exists(r / "old.txt"); }},
      {"FtpRenameFileA",
       [](WinInet& i, HINTERNET c, const std::string& t) {
         const std::string folder = t.substr(0, t.rfind('/') + 1);
         return i.FtpRenameFileA(c, t, folder + "new name.txt");
       },
       "old.txt", "absent.txt", "locked/kept.txt", "RNTO", "new name.txt",
       [](const fs::path& r) {
         return !fs::exists(r / "old.txt") && readFile(r / "new name.txt") == "old";
       }},
      {"FtpSetPermissionsA",
       [](WinInet& i, HINTERNET c, const std::string& t) {
         return i.FtpSetPermissionsA(c, t, 0604);
       },
       "old.txt", "absent.txt", "locked/kept.txt", "SITE CHMOD 604", "old.txt",
       [](const fs::path& r) { return modeOf(r / "old.txt") == 0604; }},
  };
  return table;
}

// Every path below the served folder with its kind, size and mode: what a call may change.
std::vector<std::string> diskState(const fs::path& root) {
  std::vector<std::string> state;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string size = item.is_regular_file() ? std::to_string(item.file_size()) : "dir";
    state.push_back(fs::relative(item.path(), root).string() + " " + size + " " +
                    std::to_string(modeOf(item.path())));
  }
  std::sort(state.begin(), state.end());
  return state;
}

class InetManageTest : public InetTest {
 protected:
  void prepareServerFolder(const fs::path& root) override {
    fs::create_directories(root / "sub");
    fs::create_directories(root / "empty");
    fs::create_directories(root / "locked" / "inside");
    writeFile(root / "old.txt", "old");
    writeFile(root / "inner.txt", "decoy");
    writeFile(root / "sub" / "inner.txt", "inner");
    writeFile(root / "locked" / "kept.txt", "kept");
    fs::permissions(root / "old.txt", fs::perms(0644));
  }
  testsupport::ServerOptions serverOptions() const override {
    testsupport::ServerOptions options;
    options.readOnlySubfolders = {"locked"};
    return options;
  }
  std::string onlyOwnServersBecause() const override {
    return "looks at the served folder's disk after each call";
  }
  // A fresh folder for each case: the served folder as prepareServerFolder makes it.
  void resetServedFolder() {
    for (const char* name : {"made", "new name.txt"}) fs::remove_all(serverRoot_ / name);
    fs::create_directories(serverRoot_ / "empty");
    if (!fs::exists(serverRoot_ / "old.txt")) writeFile(serverRoot_ / "old.txt", "old");
    fs::permissions(serverRoot_ / "old.txt", fs::perms(0644));
    if (server_->kind() == ServerKind::Vsftpd) server_->restart();  // hands the tree to its user
  }
  void checkCase(const Call& call, Case c);
};

void InetManageTest::checkCase(const Call& call, Case c) {
  const std::string target = c == Case::Success   ? call.success
                             : c == Case::Missing ? call.missing
                             : c == Case::Refused ? call.refused
                                                  : call.success + "\r\nDELE inner.txt";
  const std::vector<std::string> before = diskState(serverRoot_);
  commands_.clear();
  const BOOL done = call.call(*inet_, connection_, target);
  const DWORD error = inet_->GetLastError();
  const std::string reply = lastResponse();
  if (c == Case::Success) {
    EXPECT_TRUE(done) << error << " " << reply;
    EXPECT_EQ(reply.substr(0, 1), "2") << reply;
    EXPECT_TRUE(call.done(serverRoot_));
    const std::string sent = std::string(call.sentCommand) + " " + remotePath(call.sentName);
    EXPECT_NE(std::find(commands_.begin(), commands_.end(), sent), commands_.end()) << sent;
    EXPECT_EQ(std::count_if(commands_.begin(), commands_.end(),
                            [](const std::string& s) { return s.starts_with("CWD"); }),
              0);
    return;
  }
  EXPECT_FALSE(done);
  EXPECT_EQ(diskState(serverRoot_), before);
  if (c == Case::LineEnd) {
    EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(commands_.empty());
    return;
  }
  EXPECT_EQ(error, ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_EQ(reply.substr(0, 1), "5") << reply;
  if (c == Case::Missing) {
    EXPECT_EQ(reply.substr(0, 3), "550") << reply;
  }
}

TEST_P(InetManageTest, EachCallSucceedsOrFailsAsWinInetDoesAndTheDiskShowsIt) {
  for (const Call& call : calls()) {
    for (const Case c : {Case::LineEnd, Case::Missing, Case::Refused, Case::Success}) {
      SCOPED_TRACE(std::string(call.what) + ", " + caseName(c));
      checkCase(call, c);
    }
    resetServedFolder();
  }
  EXPECT_EQ(readFile(serverRoot_ / "inner.txt"), "decoy");
  EXPECT_EQ(readFile(serverRoot_ / "locked" / "kept.txt"), "kept");
}

// Names relative to the current folder are sent in full: after the server came back, which
// puts a new connection in the login folder, the file in the current folder goes, not its
// namesake in the login folder.
TEST_P(InetManageTest, AfterASilentReconnectTheNameStillMeansTheCurrentFolder) {
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, remotePath("sub")));
  server_->kill();
  server_->restart();
  EXPECT_TRUE(inet_->FtpDeleteFileA(connection_, "inner.txt")) << lastResponse();
  EXPECT_FALSE(fs::exists(serverRoot_ / "sub" / "inner.txt"));
  EXPECT_EQ(readFile(serverRoot_ / "inner.txt"), "decoy");
  EXPECT_TRUE(inet_->FtpCreateDirectoryA(connection_, "made")) << lastResponse();
  EXPECT_TRUE(fs::is_directory(serverRoot_ / "sub" / "made"));
  EXPECT_FALSE(fs::exists(serverRoot_ / "made"));
}

// A listing that shows links as links, whatever the server's MLSD makes of them.
TEST_P(InetManageTest, LinksListedAsLinksOnRequest) {
  fs::create_directory_symlink("sub", serverRoot_ / "to-sub");
  if (server_->kind() == ServerKind::Vsftpd) server_->restart();
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, workDirectory()));
  WIN32_FIND_DATA record;
  const HINTERNET find =
      inet_->FtpFindFirstFileA(connection_, "*.*", &record, FTP_FIND_LINKS_AS_LINKS, 0);
  ASSERT_NE(find, 0u) << lastResponse();
  DWORD linkAttributes = 0;
  do {
    if (record.fullName == "to-sub") linkAttributes = record.dwFileAttributes;
  } while (inet_->InternetFindNextFileA(find, &record));
  inet_->InternetCloseHandle(find);
  EXPECT_EQ(linkAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
}

INSTANTIATE_TEST_SUITE_P(Servers, InetManageTest,
                         testing::Values(ServerKind::Pyftpdlib, ServerKind::Vsftpd), kindName);

// A server without SITE CHMOD refuses it as a command it does not know; the call says so and
// the connection goes on.
TEST(InetManageScriptedTest, PermissionsOnAServerWithoutSiteChmodFailWithItsReply) {
  const fs::path root = makeTemporaryFolder("served");
  writeFile(root / "file.txt", "f");
  std::string whyNot;
  auto server = testsupport::FtpServer::start(ServerKind::Scripted, root, {}, &whyNot);
  ASSERT_TRUE(server) << whyNot;
  auto library = makeCurlWinInet(testTimeouts());
  const HINTERNET session = library->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  const HINTERNET connection =
      library->InternetConnectA(session, server->serverText(), 0, server->user(),
                                server->password(), INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
  ASSERT_NE(connection, 0u);
  EXPECT_FALSE(library->FtpSetPermissionsA(connection, "/file.txt", 0600));
  EXPECT_EQ(library->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_EQ(lastResponseOf(*library), "502 not implemented");
  EXPECT_FALSE(library->FtpSetPermissionsA(connection, "/file.txt", 010000));
  EXPECT_EQ(library->GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(library->FtpDeleteFileA(connection, "/file.txt")) << lastResponseOf(*library);
  EXPECT_FALSE(fs::exists(root / "file.txt"));
  library->InternetCloseHandle(session);
  server.reset();
  removeFolder(root);
}

}  // namespace
}  // namespace inettest
