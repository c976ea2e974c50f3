// The fixture of the batch engine's tests: a real server on a fresh folder, a session and its
// connection as the window holds them, a Batch, and a way to compare two trees.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "inet_fixture.h"
#include "support/test_retry_clock.h"
#include "transfer/batch_engine.h"

namespace batchtest {

namespace fs = std::filesystem;
using testsupport::ServerKind;

// What a tree holds, name for name: a file's bytes, "<folder>" for a folder; links are left
// out (a link loop is not copied, only what it leads to the first time).
using TreeContents = std::map<std::string, std::string>;
TreeContents treeContents(const fs::path& root);
// Files named ".vantreo-..." or ".NAME.vantreo-...": left behind by a transfer.
std::vector<std::string> leftovers(const fs::path& root);

class BatchTest : public testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual void prepareServerFolder(const fs::path& /*root*/) {}
  virtual testsupport::ServerOptions serverOptions() const { return {}; }

  transfer::ConnectionFacts facts() const;
  // The server path of `relative` below the served folder.
  std::string remotePath(const std::string& relative) const;
  // Runs the request to its end, answering conflicts with `answers` in turn (the last one
  // again when they run out); `whileRunning` is called on each progress tick.
  transfer::BatchSummary run(const transfer::BatchRequest& request, int connections = 4,
                             std::vector<transfer::ConflictAnswer> answers = {},
                             const std::function<void(transfer::BatchEngine&)>& whileRunning = {});
  // The served folder "data" into the local folder's "down", or the local folder's "data" into
  // the served folder's "up".
  transfer::BatchRequest dataFolderRequest(transfer::Direction direction) const;
  int commandsSent(const std::string& prefix) const;
  // Writes a file on the served folder's disk that the server's user may replace.
  void writeServerFile(const std::string& relative, const std::string& bytes,
                       std::int64_t modified);

  fs::path serverRoot_;
  fs::path localFolder_;
  std::unique_ptr<testsupport::FtpServer> server_;
  std::unique_ptr<inet::WinInet> inet_;
  inet::HINTERNET session_ = 0;
  inet::HINTERNET connection_ = 0;
  int questionsAsked_ = 0;
  testsupport::TestRetryClock retryClock_;  // the waits before a dropped file goes again
  std::vector<transfer::ConflictQuestion> questions_;
  // Called with each question before it is answered, while the batch waits for the answer.
  std::function<void(transfer::BatchEngine&, const transfer::ConflictQuestion&)> onQuestion_;

 private:
  mutable std::mutex commandsMutex_;
  std::vector<std::string> commands_;  // from every worker's thread
};

void setTime(const fs::path& path, std::int64_t modified);
transfer::BatchSource remoteFolder(const std::string& path);
transfer::BatchSource localFolder(const fs::path& path);

}  // namespace batchtest

#define INSTANTIATE_FOR_OUR_SERVERS(Suite)                                                  \
  INSTANTIATE_TEST_SUITE_P(                                                                 \
      Servers, Suite,                                                                       \
      testing::Values(testsupport::ServerKind::Pyftpdlib, testsupport::ServerKind::Vsftpd), \
      inettest::kindName)
