// The real window, offscreen, on the libcurl library against a real server serving a fresh
// folder; the tests build the served folder before the server starts.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/inet/curl_wininet.h"
#include "support/ftp_server.h"
#include "support/remote_tree.h"
#include "support/test_retry_clock.h"
#include "support/window_harness.h"

namespace windowtest {

namespace fs = std::filesystem;
using testsupport::ServerKind;

std::string readBytes(const fs::path& path);
void writeBytes(const fs::path& path, const std::string& bytes);
std::string randomBytes(size_t size, unsigned seed);
QStringList sorted(QStringList list);

class ServerWindow : public testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs after tree() is written on our own servers' disk, so it may also touch those files.
  virtual void prepare(const fs::path& /*root*/) {}
  // What a suite needs on any server: written on the served folder's disk before our own
  // servers start, made through the server in a folder of the test's own on an external one.
  virtual testsupport::RemoteTree tree() const { return {}; }
  virtual testsupport::ServerOptions options() const { return {}; }

  // Starts the window and connects it with the server's login.
  void connect();
  QString server() const { return QString::fromStdString(server_->serverText()); }
  QString node(const QString& below) const {
    return below.isEmpty() ? server() : server() + "/" + below;
  }
  void select(const QString& below);
  // The folder the tests may fill, below the login directory ("" when it is the login
  // directory itself), and the key of the node of `below` in it.
  QString testFolder() const;
  QString testNode(const QString& below) const;
  // Double-clicks from the root down to the test folder's node.
  void openTestFolder();
  // Where tree() is, below the login directory: "" on our own servers. Its node, and the node
  // of `below` in it.
  QString workFolder() const { return workFolder_; }
  QString workNode(const QString& below) const;
  // Double-clicks from the root down to the work folder's node.
  void openWorkFolder();
  void connectAndOpenWork() {
    connect();
    openWorkFolder();
  }
  void selectWork(const QString& below) {
    harness_->window().TreeView1->select(harness_->window().TreeView1->node(workNode(below)));
  }
  bool external() const { return GetParam() == ServerKind::External; }
  // A file at `below` in the work folder: on the served folder's disk on our own servers,
  // through the server on an external one. remoteBytes is nullopt where there is no such file.
  std::optional<std::string> remoteBytes(const QString& below) const;
  void putRemote(const QString& below, const std::string& bytes);
  // Removes the folder `below` in the work folder and the files in it, behind the window.
  void removeRemoteFolder(const QString& below);
  // Makes `name` in the local folder the file list's selection.
  void selectLocalFile(const QString& name);
  fs::path localFolder() const { return harness_->workDir.path().toStdString(); }
  fs::path serverFolder() const { return server_->root(); }
  // The commands the library sent since the last call, in order (from any thread).
  std::vector<std::string> takeCommands();

  std::unique_ptr<testsupport::FtpServer> server_;
  testsupport::TestRetryClock retryClock_;
  std::unique_ptr<inet::WinInet> library_;
  std::unique_ptr<WindowHarness> harness_;

 private:
  void makeWorkFolderOnExternalServer();
  void openFolder(const QString& below);
  QString nodeIn(const QString& folder, const QString& below) const;
  std::string remotePath(const QString& below) const;
  fs::path serverRoot_;
  QString workFolder_;    // below the login directory
  std::string workPath_;  // absolute on the server; empty on our own servers
  std::mutex commandsLock_;
  std::vector<std::string> commands_;
};

std::string kindName(const testing::TestParamInfo<ServerKind>& info);

// Calls `act` from another thread as soon as `ready` holds, while the window thread is busy.
class Watcher {
 public:
  Watcher(std::function<bool()> ready, std::function<void()> act)
      : thread_([this, ready = std::move(ready), act = std::move(act)] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            if (ready()) {
              fired_ = true;  // before acting: the window thread may look the moment it acts
              act();
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~Watcher() {
    stop_ = true;
    thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// Any file in `folder` other than `known` that has grown past `size` bytes.
inline bool partialFileIn(const fs::path& folder, const std::set<std::string>& known,
                          uintmax_t size) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (known.count(entry.path().filename().string())) continue;
    if (entry.is_regular_file(error) && entry.file_size(error) > size) return true;
  }
  return false;
}

// Runs `transfer` on the window's thread, and `act` from another thread once a file in `folder`
// other than `known` has grown past its first megabyte, in the middle of the transfer. False
// when the transfer ended before.
inline bool actMidTransfer(const fs::path& folder, const std::set<std::string>& known,
                           const std::function<void()>& act,
                           const std::function<void()>& transfer) {
  Watcher watcher([&] { return partialFileIn(folder, known, 1 << 20); }, act);
  transfer();
  return watcher.fired();
}

// A speed limit that keeps a transfer of a few megabytes going long enough to act in its middle.
constexpr int kSlowBytesPerSecond = 8 << 20;

inline std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// `names` and the partial download kept for the target `name`, with its record: what a Get that
// broke off or was cancelled leaves, hidden, for the next Get to go on from.
inline std::set<std::string> withPartialOf(std::set<std::string> names, const std::string& name) {
  names.insert("." + name + ".vantreo-partial");
  names.insert("." + name + ".vantreo-partial.source");
  return names;
}

// A server on which uploads into "locked" are refused.
inline testsupport::ServerOptions withLockedFolder() {
  testsupport::ServerOptions options;
  options.readOnlySubfolders = {"locked"};
  return options;
}

}  // namespace windowtest

// For suites that build or look at the served folder on this machine's disk.
#define INSTANTIATE_FOR_LOCAL_SERVERS(Suite)                                                \
  INSTANTIATE_TEST_SUITE_P(                                                                 \
      Servers, Suite,                                                                       \
      testing::Values(testsupport::ServerKind::Pyftpdlib, testsupport::ServerKind::Vsftpd), \
      windowtest::kindName)

// For suites that reach the server only through the FTP library, so that VANTREO_TEST_FTP's
// server is tested too.
#define INSTANTIATE_FOR_ANY_SERVER(Suite)                                                          \
  INSTANTIATE_TEST_SUITE_P(Servers, Suite, testing::ValuesIn(testsupport::serverKindsUnderTest()), \
                           windowtest::kindName)
