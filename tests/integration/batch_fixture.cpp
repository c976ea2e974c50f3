// The batch tests' fixture: servers, the session, running a batch to its end, trees compared.
#include "batch_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "session/server_field.h"

namespace batchtest {

// Gives each test a server on a fresh folder and a live connection, runs batches to their end, and
// reads the trees back. SetUp() opens the session and connection that facts() passes to every
// batch; run() then turns a local event loop until the batch reports its end, answering conflicts
// and calling the test's hooks on the way. Commands are logged from the workers' threads, so the
// log is used only under its mutex. Trees become maps keyed by path relative to their root, so two
// of them compare with == wherever they lie.
TreeContents treeContents(const fs::path& root) {
  TreeContents contents;
  for (auto item = fs::recursive_directory_iterator(root); item != fs::end(item); ++item) {
    const std::string relative = fs::relative(item->path(), root).string();
    // Must come before the other two checks, which follow a link and would take it for what it
    // points to.
    if (item->is_symlink()) continue;
    if (item->is_directory()) {
      contents[relative] = "<folder>";
    } else if (item->is_regular_file()) {
      contents[relative] = inettest::readFile(item->path());
    }
  }
  return contents;
}

std::vector<std::string> leftovers(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // Searching the whole name finds both forms, with and without the file's own name in front.
    if (item.path().filename().string().find(".vantreo-") != std::string::npos)
      found.push_back(item.path());
  }
  return found;
}

void BatchTest::SetUp() {
  localFolder_ = inettest::makeTemporaryFolder("batch-local");
  serverRoot_ = inettest::makeTemporaryFolder("batch-served");
  // The folder is filled before the server starts, so a suite can rely on its files and folders
  // being there from the first command.
  prepareServerFolder(serverRoot_);
  std::string whyNot;
  server_ = testsupport::FtpServer::start(GetParam(), serverRoot_, serverOptions(), &whyNot);
  // The skip leaves SetUp() here, with no library and no session, and TearDown() still runs.
  if (!server_) GTEST_SKIP() << testsupport::whyServerMissing(GetParam(), whyNot);
  // The library waits before a dropped transfer goes again on the same clock as the batch.
  inet::EngineTimeouts timeouts = inettest::testTimeouts();
  timeouts.retryClock = &retryClock_;
  inet_ = inet::makeCurlWinInet(timeouts, inet::commandsTo([this](const std::string& command) {
                                  std::lock_guard lock(commandsMutex_);
                                  commands_.push_back(command);
                                }));
  session_ = inet_->InternetOpenA("Vantreo", inet::INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  ASSERT_NE(session_, 0u);
  connection_ = inet_->InternetConnectA(session_, server_->serverText(), 0, server_->user(),
                                        server_->password(), inet::INTERNET_SERVICE_FTP,
                                        inet::INTERNET_FLAG_PASSIVE, 0);
  ASSERT_NE(connection_, 0u) << inet_->GetLastError();
}

// Takes things down in reverse: the session, the library whose command callback writes to this
// object, the server, and last the folders it served. The checks cover a SetUp() that stopped
// early.
void BatchTest::TearDown() {
  if (inet_ && session_ != 0) inet_->InternetCloseHandle(session_);
  inet_.reset();
  server_.reset();
  inettest::removeFolder(serverRoot_);
  inettest::removeFolder(localFolder_);
}

transfer::ConnectionFacts BatchTest::facts() const {
  transfer::ConnectionFacts facts;
  facts.hOpen = session_;
  facts.hConnect = connection_;
  // Built from the same server text, user and password that SetUp() connected with; the two must
  // stay in step.
  facts.connection = session::connectionOf(
      session::parseServerField(QString::fromStdString(server_->serverText())),
      QString::fromStdString(server_->user()), QString::fromStdString(server_->password()), true);
  facts.remoteFolder = server_->loginDirectory();
  return facts;
}

// These paths start at the server's root, not at loginDirectory() as remotePath() does, so they
// fit a server that shows the served folder as "/".
transfer::BatchRequest BatchTest::dataFolderRequest(transfer::Direction direction) const {
  if (direction == transfer::Direction::Download)
    return {direction, {remoteFolder("/data")}, (localFolder_ / "down").string()};
  return {direction, {localFolder(localFolder_ / "data")}, "/up"};
}

std::string BatchTest::remotePath(const std::string& relative) const {
  std::string base = server_->loginDirectory();
  // A login directory of "/" gives "/c" for "c", and "/srv" gives "/srv/c". An empty name gives
  // the folder itself, with its slash.
  if (!base.ends_with('/')) base += '/';
  return relative.empty() ? base : base + relative;
}

transfer::BatchSummary BatchTest::run(
    const transfer::BatchRequest& request, int connections,
    std::vector<transfer::ConflictAnswer> answers,
    const std::function<void(transfer::BatchEngine&)>& whileRunning) {
  transfer::BatchEngine batch(*inet_);
  batch.setConflictAsker([&](const transfer::ConflictQuestion& question) {
    questions_.push_back(question);
    if (onQuestion_) onQuestion_(batch, question);
    // Must come before the index below, because size() - 1 would wrap round on an empty list.
    if (answers.empty()) return transfer::ConflictAnswer{};
    // With one answer the second question gives min(1, 0) = 0, the same answer again. The counter
    // goes on across runs within a test, so a test with several answers and several runs has to
    // reset it.
    const std::size_t index = std::min<std::size_t>(questionsAsked_++, answers.size() - 1);
    return answers[index];
  });
  QEventLoop loop;
  QObject::connect(&batch, &transfer::BatchEngine::finished, &loop, &QEventLoop::quit);
  QTimer ticks;
  // The timer fires in the loop below, on the test's own thread, so a hook may use the test's
  // locals without a lock.
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    if (whileRunning) whileRunning(batch);
  });
  ticks.start(20);
  EXPECT_TRUE(batch.start(request, facts(), transfer::BatchSettings{connections, &retryClock_}));
  // A batch that never ends fails here, not by the test's time limit.
  QTimer::singleShot(120'000, &loop, [&] {
    ADD_FAILURE() << "the batch did not end";
    batch.cancel();
  });
  // Only the batch's finished signal ends this loop; the time-out above cancels the batch and then
  // relies on that signal too.
  loop.exec();
  return batch.summary();
}

void BatchTest::writeServerFile(const std::string& relative, const std::string& bytes,
                                std::int64_t modified) {
  const fs::path path = serverRoot_ / relative;
  fs::create_directories(path.parent_path());
  inettest::writeFile(path, bytes);
  // The new file and each folder between it and the root take the root's owner: for "c/x.txt" that
  // is the file, then "c". The name must be relative, since an absolute one would replace the root
  // in the join and the walk up would never meet it.
  struct stat root {};
  ::stat(serverRoot_.c_str(), &root);
  // The server's own user may replace it, as it may the rest of the served tree.
  for (fs::path part = path; part != serverRoot_; part = part.parent_path()) {
    ::chown(part.c_str(), root.st_uid, root.st_gid);
  }
  // Comes last, because writing the file sets its time to now.
  setTime(path, modified);
}

// Sets access and modification time alike, in whole seconds, so a time read back in seconds equals
// the one given.
void setTime(const fs::path& path, std::int64_t modified) {
  const timespec times[2] = {{static_cast<time_t>(modified), 0},
                             {static_cast<time_t>(modified), 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Counts from SetUp() on, over all runs of the test, so callers compare the counts before and
// after a run. A longer prefix narrows the match: "REST 300000" counts only restarts whose offset
// begins so.
int BatchTest::commandsSent(const std::string& prefix) const {
  std::lock_guard lock(commandsMutex_);
  return static_cast<int>(
      std::count_if(commands_.begin(), commands_.end(),
                    [&](const std::string& c) { return c.starts_with(prefix); }));
}

// The `true` marks a folder; size, time and a target folder of its own are left unset.
transfer::BatchSource remoteFolder(const std::string& path) {
  return transfer::BatchSource{path, true, std::nullopt, std::nullopt, {}};
}

transfer::BatchSource localFolder(const fs::path& path) {
  return transfer::BatchSource{path.string(), true, std::nullopt, std::nullopt, {}};
}

}  // namespace batchtest
