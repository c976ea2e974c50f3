// Deleting a folder with everything below it against real servers and a hostile one: nothing
// outside the folder is touched, links go as links, refusals are reported and Cancel stops.
#include <algorithm>
#include <mutex>
#include <thread>

#include "inet_fixture.h"
#include "remote/tree_delete.h"

namespace inettest {
namespace {

using namespace inet;
using remote::DeleteItem;
using remote::TreeDelete;

// Every path below `root`, sorted, links not followed.
std::vector<std::string> everythingBelow(const fs::path& root) {
  std::vector<std::string> paths;
  for (const auto& item : fs::recursive_directory_iterator(root))
    paths.push_back(fs::relative(item.path(), root).string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A folder to delete beside one that must stay, each with files, a subfolder and a link.
void writeVictimAndKeep(const fs::path& root) {
  fs::create_directories(root / "keep" / "inner");
  writeFile(root / "keep" / "precious.txt", "precious");
  writeFile(root / "keep" / "inner" / "deep.txt", "deep");
  writeFile(root / "outside.txt", "outside");
  fs::create_directories(root / "victim" / "sub" / "deeper");
  writeFile(root / "victim" / "a.txt", "aaaa");
  writeFile(root / "victim" / "b.txt", "bb");
  writeFile(root / "victim" / "sub" / "c.txt", "c");
  writeFile(root / "victim" / "sub" / "deeper" / "d.txt", "dddddddd");
  fs::create_directory_symlink("../keep", root / "victim" / "link-to-keep");
}

const std::vector<std::string> kKept{"keep", "keep/inner", "keep/inner/deep.txt",
                                     "keep/precious.txt", "outside.txt"};

class TreeDeleteTest : public testing::Test {
 protected:
  void TearDown() override {
    if (library_ && session_ != 0) library_->InternetCloseHandle(session_);
    library_.reset();
    server_.reset();
    removeFolder(root_);
  }
  void start(ServerKind kind, std::vector<std::string> faults = {}) {
    root_ = makeTemporaryFolder("served");
    writeVictimAndKeep(root_);
    testsupport::ServerOptions options;
    options.faults = std::move(faults);
    std::string whyNot;
    server_ = testsupport::FtpServer::start(kind, root_, options, &whyNot);
    if (!server_) GTEST_SKIP() << whyNot;
    library_ = makeCurlWinInet(testTimeouts(), commandsTo([this](const std::string& c) {
                                 const std::lock_guard lock(commandsMutex_);
                                 commands_.push_back(c);
                               }));
    session_ = library_->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    connection_ = connect();
    ASSERT_NE(connection_, 0u) << library_->GetLastError() << server_->log();
  }
  HINTERNET connect() {
    return library_->InternetConnectA(session_, server_->serverText(), 0, server_->user(),
                                      server_->password(), INTERNET_SERVICE_FTP,
                                      INTERNET_FLAG_PASSIVE, 0);
  }
  std::string victim() const {
    const std::string login = server_->loginDirectory();
    return (login.ends_with('/') ? login : login + "/") + "victim";
  }
  // Plans and runs the delete of the victim folder; `extra` more connections share the files.
  void deleteVictim(TreeDelete& deletion, int extra = 0) {
    EXPECT_TRUE(deletion.plan(*library_, connection_, monitor_));
    deletion.run(
        *library_, connection_, monitor_, [this](WinInet&) { return connect(); }, extra);
  }
  // Every command that deleted something named a path in the victim folder.
  void expectOnlyVictimCommands() {
    for (const std::string& command : commands_) {
      if (!command.starts_with("DELE ") && !command.starts_with("RMD ")) continue;
      const std::string path = command.substr(command.find(' ') + 1);
      EXPECT_TRUE(path == victim() || path.starts_with(victim() + "/")) << command;
      EXPECT_EQ(path.find("/.."), std::string::npos) << command;
    }
  }

  fs::path root_;
  std::unique_ptr<testsupport::FtpServer> server_;
  std::unique_ptr<WinInet> library_;
  HINTERNET session_ = 0;
  HINTERNET connection_ = 0;
  CallMonitor monitor_;
  std::mutex commandsMutex_;
  std::vector<std::string> commands_;
};

// The server lists ".", "..", the folder's own name and path, and names leading out of it in
// every folder, and resolves ".." as a real server would: a careless client would delete keep/.
TEST_F(TreeDeleteTest, AHostileListingNeverLeadsOutOfTheFolder) {
  start(ServerKind::Scripted, {"hostile-listing"});
  TreeDelete deletion(victim(), DeleteItem::Folder);
  deleteVictim(deletion);
  EXPECT_EQ(deletion.counts().files, 5);    // a, b, the link, c, d
  EXPECT_EQ(deletion.counts().folders, 3);  // victim, sub, deeper
  EXPECT_TRUE(deletion.failures().empty()) << deletion.failures().front().reason;
  EXPECT_EQ(everythingBelow(root_), kKept);
  EXPECT_EQ(readFile(root_ / "keep" / "precious.txt"), "precious");
  expectOnlyVictimCommands();
}

class TreeDeleteOnServers : public TreeDeleteTest,
                            public testing::WithParamInterface<ServerKind> {};

// pyftpdlib's MLSD shows the link as the folder it leads to; it goes as a link all the same.
// Several connections share the files.
TEST_P(TreeDeleteOnServers, EverythingBelowGoesAndTheLinksTargetStays) {
  start(GetParam());
  for (const int extra : {0, 2}) {
    SCOPED_TRACE(extra);
    if (extra > 0) writeVictimAndKeep(root_);
    if (extra > 0 && GetParam() == ServerKind::Vsftpd) server_->restart();
    TreeDelete deletion(victim(), DeleteItem::Folder);
    deleteVictim(deletion, extra);
    EXPECT_EQ(deletion.counts().files, 5);
    EXPECT_EQ(deletion.counts().folders, 3);
    // The link counts as its own size, the length of the path it holds ("../keep").
    EXPECT_EQ(deletion.counts().bytes, 4 + 2 + 1 + 8 + 7);
    EXPECT_TRUE(deletion.failures().empty()) << deletion.failures().front().reason;
    EXPECT_EQ(everythingBelow(root_), kKept);
    EXPECT_EQ(deletion.deleted().back(), "");  // the folder itself, last
  }
  expectOnlyVictimCommands();
}

// A folder closed to deletes keeps what is in it, and the folders above it; the rest goes, and
// each refusal comes with the server's reply.
TEST_P(TreeDeleteOnServers, RefusalsAreReportedAndTheRestGoes) {
  root_ = makeTemporaryFolder("served");
  writeVictimAndKeep(root_);
  writeFile(root_ / "victim" / "sub" / "deeper" / "e.txt", "e");
  testsupport::ServerOptions options;
  options.readOnlySubfolders = {"victim/sub/deeper"};
  std::string whyNot;
  server_ = testsupport::FtpServer::start(GetParam(), root_, options, &whyNot);
  if (!server_) GTEST_SKIP() << whyNot;
  library_ = makeCurlWinInet(testTimeouts());
  session_ = library_->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  connection_ = connect();
  ASSERT_NE(connection_, 0u);
  TreeDelete deletion(victim(), DeleteItem::Folder);
  deleteVictim(deletion);
  std::string went;
  for (const std::string& path : deletion.deleted()) went += path + ", ";
  ASSERT_EQ(deletion.failures().size(), 2u)
      << "deleted: " << went << " of " << deletion.counts().files << " files";
  for (const remote::DeleteFailure& failure : deletion.failures()) {
    EXPECT_TRUE(failure.path == "sub/deeper/d.txt" || failure.path == "sub/deeper/e.txt")
        << failure.path;
    EXPECT_EQ(failure.reason.substr(0, 3), "550") << failure.reason;
  }
  std::vector<std::string> left = kKept;
  for (const char* path : {"victim", "victim/sub", "victim/sub/deeper", "victim/sub/deeper/d.txt",
                           "victim/sub/deeper/e.txt"}) {
    left.push_back(path);
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(everythingBelow(root_), left);
}

INSTANTIATE_TEST_SUITE_P(Servers, TreeDeleteOnServers,
                         testing::Values(ServerKind::Pyftpdlib, ServerKind::Vsftpd), kindName);

// Cancel lets the delete in flight finish and starts no other; the folders stay.
TEST_F(TreeDeleteTest, CancelStopsAfterTheItemInFlight) {
  start(ServerKind::Scripted, {"slow-dele"});
  TreeDelete deletion(victim(), DeleteItem::Folder);
  ASSERT_TRUE(deletion.plan(*library_, connection_, monitor_));
  {
    std::atomic<bool> done{false};
    std::thread canceller([&] {
      while (!done && fs::exists(root_ / "victim" / "a.txt")) std::this_thread::yield();
      monitor_.cancelled = true;
    });
    deletion.run(*library_, connection_, monitor_);
    done = true;
    canceller.join();
  }
  EXPECT_TRUE(deletion.cancelled());
  EXPECT_GE(deletion.deleted().size(), 1u);
  EXPECT_LE(deletion.deleted().size(), 2u);
  EXPECT_EQ(deletion.deleted().front(), "a.txt");
  EXPECT_TRUE(fs::is_directory(root_ / "victim" / "sub" / "deeper"));
  EXPECT_TRUE(fs::exists(root_ / "victim" / "sub" / "c.txt"));
  EXPECT_EQ(monitor_.itemsTotal, 8);
}

}  // namespace
}  // namespace inettest
