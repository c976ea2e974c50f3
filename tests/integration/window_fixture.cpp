// The real window on the libcurl library against a real server serving a fresh folder.
#include "integration/window_fixture.h"

#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include "integration/inet_fixture.h"

namespace windowtest {

// Gives each test a window driven through a libcurl-backed library against an FTP server that
// serves a folder filled just beforehand. SetUp builds server, library and harness in that order,
// and TearDown releases them in reverse. On an external server the test's files go through the
// server into a folder of their own; workFolder_ then prefixes tree nodes and workPath_ prefixes
// paths sent to the server. The helpers that read or change remote files choose between disk and
// server by external(). A test must connect before it opens folders, because opening looks nodes
// up in the window's tree.
std::string readBytes(const fs::path& path) {
  return inettest::readFile(path);
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  inettest::writeFile(path, bytes);
}

// The same seed gives the same bytes on each run, so a test can compare contents without storing
// them.
std::string randomBytes(size_t size, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::string bytes(size, '\0');
  for (size_t at = 0; at < size; at += sizeof(uint64_t)) {
    const uint64_t word = generator();
    // The last word is cut to what is left: a size of 20 copies 8, 8 and then 4 bytes.
    std::memcpy(bytes.data() + at, &word, std::min(sizeof word, size - at));
  }
  return bytes;
}

QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

std::string kindName(const testing::TestParamInfo<ServerKind>& info) {
  return testsupport::serverKindName(info.param);
}

void ServerWindow::SetUp() {
  // The process id and the fixture's address keep tests that run at the same time out of each
  // other's folders.
  serverRoot_ = fs::temp_directory_path() / ("vantreo-window-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(reinterpret_cast<uintptr_t>(this)));
  fs::create_directories(serverRoot_);
  testsupport::writeTree(serverRoot_, tree());
  // Runs after the tree is written, so an override can adjust those files, and before the server
  // starts.
  prepare(serverRoot_);
  std::string whyNot;
  server_ = testsupport::FtpServer::start(GetParam(), serverRoot_, options(), &whyNot);
  if (!server_) SKIP_OR_FAIL_WITHOUT_SERVER(GetParam(), whyNot);
  if (GetParam() == ServerKind::External) makeWorkFolderOnExternalServer();
  // A dropped transfer is tried again at once: the waits are only recorded.
  library_ = inet::makeCurlWinInet({10, 10, 10, &retryClock_},
                                   inet::commandsTo([this](const std::string& command) {
                                     const std::lock_guard lock(commandsLock_);
                                     commands_.push_back(command);
                                   }));
  harness_ = std::make_unique<WindowHarness>(*library_);
}

std::vector<std::string> ServerWindow::takeCommands() {
  const std::lock_guard lock(commandsLock_);
  // Leaves the list empty, so the next call returns only commands sent since this one.
  return std::exchange(commands_, {});
}

// A folder of the test's own, so that what the server's folder holds does not count.
void ServerWindow::makeWorkFolderOnExternalServer() {
  const testsupport::RemoteTree files = tree();
  if (files.folders.empty() && files.files.empty()) return;
  const QString name = QString::fromStdString(testsupport::folderNameForRunningTest());
  workFolder_ = testFolder().isEmpty() ? name : testFolder() + "/" + name;
  const std::string test = server_->testDirectory();
  // Set before the folder is made, so TearDown also tries to remove one that was only partly
  // created.
  workPath_ = (test.ends_with('/') ? test : test + "/") + name.toStdString();
  ASSERT_EQ(testsupport::makeThroughServer(*server_, workPath_, files), "");
}

void ServerWindow::TearDown() {
  // Must come first, as the removal needs the running server.
  if (!workPath_.empty() && server_) testsupport::removeThroughServer(*server_, workPath_, tree());
  harness_.reset();
  library_.reset();
  server_.reset();
  std::error_code ignored;
  fs::remove_all(serverRoot_, ignored);
}

void ServerWindow::connect() {
  harness_->start();
  harness_->connect(server(), QString::fromStdString(server_->user()),
                    QString::fromStdString(server_->password()));
}

void ServerWindow::select(const QString& below) {
  WindowHarness& h = *harness_;
  h->TreeView1->select(h->TreeView1->node(node(below)));
}

QString ServerWindow::testFolder() const {
  const QString login = QString::fromStdString(server_->loginDirectory());
  const QString test = QString::fromStdString(server_->testDirectory());
  if (test == login) return {};
  // Skips the login directory and one slash: with login "/home/u" and test "/home/u/t", mid(8)
  // gives "t". A login of "/" already ends in the slash, so only its own length is skipped.
  return test.mid(login.endsWith('/') ? login.size() : login.size() + 1);
}

QString ServerWindow::testNode(const QString& below) const {
  return nodeIn(testFolder(), below);
}

QString ServerWindow::workNode(const QString& below) const {
  return nodeIn(workFolder_, below);
}

QString ServerWindow::nodeIn(const QString& folder, const QString& below) const {
  // With either part empty no slash is added: "t" and "" give node("t"), "" and "docs" give
  // node("docs").
  if (folder.isEmpty() || below.isEmpty()) return node(folder.isEmpty() ? below : folder);
  return node(folder + "/" + below);
}

void ServerWindow::openTestFolder() {
  openFolder(testFolder());
}

void ServerWindow::openWorkFolder() {
  openFolder(workFolder_);
}

// Goes down one level at a time, since a folder's children get their nodes when it is opened:
// "t/n" opens "t", then "t/n". An empty path opens nothing.
void ServerWindow::openFolder(const QString& below) {
  QString path;
  for (const QString& part : below.split('/', Qt::SkipEmptyParts)) {
    path += (path.isEmpty() ? "" : "/") + part;
    ASSERT_TRUE(harness_->window().TreeView1->node(node(path))) << path.toStdString();
    harness_->doubleClickNode(node(path));
  }
}

std::string ServerWindow::remotePath(const QString& below) const {
  return workPath_ + "/" + below.toStdString();
}

std::optional<std::string> ServerWindow::remoteBytes(const QString& below) const {
  if (external()) return testsupport::getThroughServer(*server_, remotePath(below));
  const fs::path path = serverFolder() / below.toStdString();
  // A folder or a missing file gives nullopt, which keeps it distinct from an empty file.
  if (!fs::is_regular_file(path)) return std::nullopt;
  return readBytes(path);
}

void ServerWindow::putRemote(const QString& below, const std::string& bytes) {
  if (!external()) return writeBytes(serverFolder() / below.toStdString(), bytes);
  ASSERT_EQ(testsupport::putThroughServer(*server_, remotePath(below), bytes), "");
}

void ServerWindow::removeRemoteFolder(const QString& below) {
  if (!external()) {
    fs::remove_all(serverFolder() / below.toStdString());
    return;
  }
  testsupport::removeThroughServer(*server_, remotePath(below), {});
  // The removal's result is not read above, so the folder is asked for again.
  ASSERT_FALSE(testsupport::getThroughServer(*server_, remotePath(below) + "/"))
      << below.toStdString() << " is still there";
}

void ServerWindow::selectLocalFile(const QString& name) {
  WindowHarness& h = *harness_;
  // The test may have written the file after the list was last read.
  h->File1->refresh();
  const auto found = h->File1->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << name.toStdString();
  h->File1->setCurrentItem(found.front());
  ASSERT_EQ(h->File1->fileName(), name);
}

}  // namespace windowtest
