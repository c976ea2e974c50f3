// Resume over SFTP against a real OpenSSH server: a dropped Get or Put goes on from where it
// broke, a kept partial download or an upload's temporary file is gone on from by the next
// call, and a changed or longer one starts over. Where an attempt started is what the call
// monitor showed of the bytes before it.
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "inet_fixture.h"
#include "inet_sftp_fixture.h"
#include "platform/inet/connection_contract.h"
#include "platform/inet/local_files.h"

namespace inettest {
namespace {

using inet::DWORD;
using inet::HINTERNET;

// Larger than what libcurl reads between two progress reports (100 reads of its buffer), so a
// cancel or a drop that follows a report lands before the end.
constexpr std::size_t kSize = 192 << 20;
constexpr std::int64_t kBreak = 4 << 20;
constexpr DWORD kResume = inet::FTP_TRANSFER_TYPE_BINARY | inet::FTP_FLAG_RESUME;

struct Watched {
  bool result = false;
  std::int64_t mostBefore = 0;  // the most bytes an attempt went on from
};

class SftpResumeTest : public SftpTest {
 protected:
  void SetUp() override {
    SftpTest::SetUp();
    if (IsSkipped()) return;
    content_ = allBytes(kSize);
    writeFile(server_.root() / "big.bin", content_);
    writeFile(localPath("up.bin"), content_);
    server_.handToUser();
    trustServer();
    connection_ = connectWithPassword();
    ASSERT_NE(connection_, 0u) << inet_->GetLastError() << " " << lastResponseOf(*inet_);
  }

  std::string localPath(const std::string& name) const { return (folder_ / name).string(); }
  // `call` with a monitor, watched all along; `stop` once `stopAt` bytes have gone.
  Watched watch(const std::function<bool()>& call, std::int64_t stopAt = 0,
                const std::function<void(inet::CallMonitor&)>& stop = {}) {
    inet::CallMonitor monitor;
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> mostBefore{0};
    inet_->SetCallMonitor(&monitor);
    std::thread watcher([&] {
      bool stopped = !stop;
      while (!done) {
        mostBefore = std::max<std::int64_t>(mostBefore, monitor.bytesBefore);
        if (!stopped && monitor.bytesDone >= stopAt) {
          stop(monitor);
          stopped = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    Watched watched;
    watched.result = call();
    done = true;
    watcher.join();
    inet_->SetCallMonitor(nullptr);
    watched.mostBefore = mostBefore;
    return watched;
  }
  bool getResumable(const inet::ListedFile& listed) {
    return inet_->FtpGetFileResumableA(connection_, "big.bin", localPath("big.bin"), false, 0,
                                       kResume, listed);
  }
  bool putResumable(DWORD flags = kResume) {
    return inet_->FtpPutFileA(connection_, localPath("up.bin"), "up.bin", flags, 0);
  }
  std::vector<std::string> uploadLeftovers() const {
    std::vector<std::string> names;
    for (const std::string& name : folderNames(server_.root())) {
      if (name.starts_with(".vantreo-upload-")) names.push_back(name);
    }
    return names;
  }

  std::string content_;  // compared with ==: a failing EXPECT_EQ would print all of it
  HINTERNET connection_ = 0;
  const inet::ListedFile listed_{kSize, std::nullopt};
};

// The connection drops part way (sshd's processes for it killed); after one wait the next
// attempt goes on from there, over a new connection.
TEST_F(SftpResumeTest, ADroppedGetOrPutGoesOnFromWhereItBroke) {
  const auto drop = [this](inet::CallMonitor&) { dropConnections(); };
  const Watched get = watch([this] { return getResumable(listed_); }, kBreak, drop);
  ASSERT_TRUE(get.result) << inet_->GetLastError() << " " << lastResponseOf(*inet_);
  EXPECT_TRUE(readFile(localPath("big.bin")) == content_);
  EXPECT_EQ(retryClock_.waits(), (std::vector<double>{1.0}));
  EXPECT_GE(get.mostBefore, kBreak);
  EXPECT_LT(get.mostBefore, static_cast<std::int64_t>(kSize));
  EXPECT_EQ(folderNames(folder_), (std::vector<std::string>{"big.bin", "known_hosts", "up.bin"}));

  retryClock_.clear();
  const Watched put = watch([this] { return putResumable(); }, kBreak, drop);
  ASSERT_TRUE(put.result) << inet_->GetLastError() << " " << lastResponseOf(*inet_);
  EXPECT_TRUE(readFile(server_.root() / "up.bin") == content_);
  EXPECT_EQ(retryClock_.waits(), (std::vector<double>{1.0}));
  EXPECT_GT(put.mostBefore, 0);
  EXPECT_LT(put.mostBefore, static_cast<std::int64_t>(kSize));
  EXPECT_EQ(uploadLeftovers(), std::vector<std::string>{});
}

// A cancelled Get keeps its partial file; the next Get of the same remote file goes on from it,
// one of a file that changed since (another size) finds it deleted and starts over.
TEST_F(SftpResumeTest, AKeptPartialGoesOnUnlessTheRemoteFileChanged) {
  struct Row {
    const char* name;
    bool changed;
  };
  for (const Row row : {Row{"same file", false}, Row{"changed file", true}}) {
    SCOPED_TRACE(row.name);
    writeFile(server_.root() / "big.bin", content_);
    server_.handToUser();
    std::filesystem::remove(localPath("big.bin"));
    const auto cancel = [](inet::CallMonitor& monitor) { monitor.cancelled = true; };
    EXPECT_FALSE(watch([this] { return getResumable(listed_); }, kBreak, cancel).result);
    EXPECT_EQ(inet_->GetLastError(), inet::ERROR_INTERNET_OPERATION_CANCELLED);
    inet::PartialDownload partial;
    ASSERT_TRUE(inet_->FtpFindPartialDownloadA(connection_, "big.bin", localPath("big.bin"),
                                               listed_, &partial));
    EXPECT_GE(partial.received, static_cast<std::uint64_t>(kBreak));
    EXPECT_LT(partial.received, kSize);
    std::string expected = content_;
    inet::ListedFile listed = listed_;
    if (row.changed) {
      expected = "changed" + content_;
      writeFile(server_.root() / "big.bin", expected);
      server_.handToUser();
      listed.size = expected.size();
      EXPECT_FALSE(inet_->FtpFindPartialDownloadA(connection_, "big.bin", localPath("big.bin"),
                                                  listed, &partial));
      EXPECT_EQ(inet_->GetLastError(), inet::ERROR_FILE_NOT_FOUND);
    }
    const Watched get = watch([&] { return getResumable(listed); });
    ASSERT_TRUE(get.result) << lastResponseOf(*inet_);
    EXPECT_TRUE(readFile(localPath("big.bin")) == expected);
    EXPECT_EQ(get.mostBefore, row.changed ? 0 : static_cast<std::int64_t>(partial.received));
    EXPECT_EQ(folderNames(folder_), (std::vector<std::string>{"big.bin", "known_hosts", "up.bin"}));
  }
}

// What an earlier Put left: its temporary file, or (with FTP_FLAG_RESUME_TARGET) a shorter
// target. The start of the file is appended to; one longer than the file is sent anew.
TEST_F(SftpResumeTest, ThePutGoesOnFromWhatAnEarlierOneLeftUnlessItIsLonger) {
  inet::UploadSource source;
  ASSERT_TRUE(source.open(localPath("up.bin"), inet::TransferType::Binary).ok());
  const std::string temporary =
      inet::resumableUploadName(source.identity() + '/' + (server_.root() / "up.bin").string());
  const std::string half = content_.substr(0, kSize / 2);
  const std::string longer = content_ + "more";
  struct Row {
    const char* name;
    std::string left;  // its name on the server
    const std::string& bytes;
    DWORD flags;
    std::int64_t from;
  };
  const DWORD target = kResume | inet::FTP_FLAG_RESUME_TARGET;
  const std::int64_t middle = kSize / 2;
  for (const Row& row : {Row{"half a temporary file", temporary, half, kResume, middle},
                         Row{"a longer temporary file", temporary, longer, kResume, 0},
                         Row{"half a target", "up.bin", half, target, middle},
                         Row{"a longer target", "up.bin", longer, target, 0}}) {
    SCOPED_TRACE(row.name);
    writeFile(server_.root() / row.left, row.bytes);
    server_.handToUser();
    const Watched put = watch([&] { return putResumable(row.flags); });
    ASSERT_TRUE(put.result) << lastResponseOf(*inet_);
    EXPECT_TRUE(readFile(server_.root() / "up.bin") == content_);
    EXPECT_EQ(put.mostBefore, row.from);
    EXPECT_EQ(uploadLeftovers(), std::vector<std::string>{});
    std::filesystem::remove(server_.root() / "up.bin");
  }
}

}  // namespace
}  // namespace inettest
