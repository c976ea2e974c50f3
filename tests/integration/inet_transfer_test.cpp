// Downloads and uploads through the FTP library, checked byte for byte on disk, and what a
// failed download leaves behind.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "inet_fixture.h"

namespace inettest {
namespace {

using namespace inet;

std::string binaryBytes(std::size_t size) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  std::mt19937 random(42);
  while (bytes.size() < size) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}

bool hasCommandStartingWith(const std::vector<std::string>& commands, const std::string& start) {
  return std::any_of(commands.begin(), commands.end(),
                     [&](const std::string& command) { return command.starts_with(start); });
}

class InetTransferTest : public InetTest {
 protected:
  // On an external server the cases that kill, restart or slow the server, or need a folder
  // closed to uploads, skip themselves.
  std::string onlyOwnServersBecause() const override { return {}; }
  testsupport::RemoteTree serverTree() const override {
    return {{"sub"},
            {{"binary.bin", binaryBytes(3 << 20)},
             {"text.txt", "l1\r\nl2\nl3\r\n"},
             {"lines.txt", "l1\nl2\nl3\n"}}};
  }
  void prepareServerFolder(const fs::path& root) override {
    fs::create_directories(root / "readonly");
    // Sparse: takes no room; at the speed limit, long enough to interrupt.
    fs::resize_file((writeFile(root / "huge.bin", ""), root / "huge.bin"), 16u << 20);
  }
  testsupport::ServerOptions serverOptions() const override {
    testsupport::ServerOptions options;
    options.readOnlySubfolders = {"readonly"};
    options.bytesPerSecond = 8 << 20;
    return options;
  }
  bool get(const std::string& remote, const fs::path& local, bool failIfExists = false,
           DWORD type = FTP_TRANSFER_TYPE_BINARY) {
    return inet_->FtpGetFileA(connection_, remote, local.string(), failIfExists,
                              FILE_FLAG_WRITE_THROUGH, type, 0);
  }
  bool put(const fs::path& local, const std::string& remote,
           DWORD type = FTP_TRANSFER_TYPE_BINARY) {
    return inet_->FtpPutFileA(connection_, local.string(), remote, type, 0);
  }
};

TEST_P(InetTransferTest, BinaryDownloadIsByteForByteWithoutExtraRoundTrips) {
  commands_.clear();
  ASSERT_TRUE(get("binary.bin", localFolder_ / "binary.bin")) << inet_->GetLastError();
  EXPECT_EQ(inet_->GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(readFile(localFolder_ / "binary.bin"), binaryBytes(3 << 20));
  EXPECT_EQ(folderNames(localFolder_), std::vector<std::string>{"binary.bin"});
  ASSERT_FALSE(commands_.empty());
  // Named in full, so no CWD, also after a reconnect.
  EXPECT_FALSE(hasCommandStartingWith(commands_, "CWD"));
  EXPECT_FALSE(hasCommandStartingWith(commands_, "SIZE"));
  EXPECT_EQ(commands_.back(), "RETR " + remotePath("binary.bin"));
}

// Where the server names no size when it starts sending (pyftpdlib), the listing's size checks
// the download; a file that changed since it was listed is no short download.
TEST_P(InetTransferTest, AFileChangedSinceItWasListedStillDownloadsWhole) {
  if (external()) GTEST_SKIP() << "changes a file on the served folder's disk behind the server";
  ASSERT_EQ(list(connection_).firstError, 0u);
  commands_.clear();
  ASSERT_TRUE(get("text.txt", localFolder_ / "text.txt")) << inet_->GetLastError();
  EXPECT_FALSE(hasCommandStartingWith(commands_, "SIZE"));
  const std::string grown = binaryBytes(70000);
  writeFile(serverRoot_ / "text.txt", grown);
  ASSERT_TRUE(get("text.txt", localFolder_ / "text.txt")) << inet_->GetLastError();
  EXPECT_EQ(readFile(localFolder_ / "text.txt"), grown);
}

// A file of Unix lines comes with LF whether the server sends CR LF (which we turn back) or
// sends the file as it is. A file that already holds CR LF is asked of our own servers alone:
// others may add a CR to each line end regardless (pure-ftpd), which then reads as two.
TEST_P(InetTransferTest, AsciiDownloadEndsLinesWithLf) {
  std::vector<std::string> names{"lines.txt"};
  if (!external()) names.push_back("text.txt");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(get(name, localFolder_ / name, false, FTP_TRANSFER_TYPE_ASCII));
    EXPECT_EQ(readFile(localFolder_ / name), "l1\nl2\nl3\n");
  }
}

TEST_P(InetTransferTest, BinaryUploadIsByteForByte) {
  const std::string bytes = binaryBytes(5 << 20);
  writeFile(localFolder_ / "up.bin", bytes);
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, remotePath("sub")));
  ASSERT_TRUE(put(localFolder_ / "up.bin", "up.bin"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(serverFile("sub/up.bin"), bytes);
}

TEST_P(InetTransferTest, AsciiUploadSendsCrLfWithoutDoublingCr) {
  writeFile(localFolder_ / "up.txt", "a\r\nb\nc\r\n");
  ASSERT_TRUE(put(localFolder_ / "up.txt", "up.txt", FTP_TRANSFER_TYPE_ASCII));
  // vsftpd stores the wire bytes; pyftpdlib turns CR LF into its own LF; another server may do
  // either, but never doubles a CR.
  const std::string wire = "a\r\nb\r\nc\r\n";
  const std::string converted = "a\nb\nc\n";
  const std::string stored = serverFile("up.txt");
  if (external()) {
    EXPECT_TRUE(stored == wire || stored == converted) << stored;
  } else {
    EXPECT_EQ(stored, GetParam() == ServerKind::Vsftpd ? wire : converted);
  }
}

TEST_P(InetTransferTest, DownloadReplacesAnExistingFileWholeAndLeavesNothingElse) {
  writeFile(localFolder_ / "text.txt", std::string(100000, 'o'));
  ASSERT_TRUE(get("text.txt", localFolder_ / "text.txt"));
  EXPECT_EQ(readFile(localFolder_ / "text.txt"), "l1\r\nl2\nl3\r\n");
  EXPECT_EQ(folderNames(localFolder_), std::vector<std::string>{"text.txt"});
}

TEST_P(InetTransferTest, FailIfExistsKeepsTheFileAndFetchesNothing) {
  writeFile(localFolder_ / "text.txt", "old");
  commands_.clear();
  EXPECT_FALSE(get("text.txt", localFolder_ / "text.txt", true));
  EXPECT_EQ(inet_->GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(readFile(localFolder_ / "text.txt"), "old");
  EXPECT_TRUE(commands_.empty());
  EXPECT_TRUE(get("text.txt", localFolder_ / "new.txt", true));
}

TEST_P(InetTransferTest, LocalTargetProblemsAreReportedBeforeAnythingIsSent) {
  commands_.clear();
  EXPECT_FALSE(get("text.txt", localFolder_ / "missing" / "text.txt"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_PATH_NOT_FOUND);
  fs::create_directory(localFolder_ / "folder");
  EXPECT_FALSE(get("text.txt", localFolder_ / "folder"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_ACCESS_DENIED);
  // Root may write anywhere but into sysfs.
  fs::path unwritable = "/sys";
  if (::geteuid() != 0) {
    unwritable = localFolder_ / "locked";
    fs::create_directory(unwritable);
    fs::permissions(unwritable, fs::perms(0555));
  }
  EXPECT_FALSE(get("text.txt", unwritable / "text.txt"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(commands_.empty());
}

TEST_P(InetTransferTest, MissingRemoteFileLeavesTheOldFileAndNoTemporaryFile) {
  writeFile(localFolder_ / "keep.txt", "old");
  EXPECT_FALSE(get("missing.txt", localFolder_ / "keep.txt"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_EQ(lastResponse().substr(0, 4), "550 ");
  EXPECT_EQ(readFile(localFolder_ / "keep.txt"), "old");
  EXPECT_EQ(folderNames(localFolder_), std::vector<std::string>{"keep.txt"});
}

TEST_P(InetTransferTest, ServerKilledMidDownloadLeavesTheOldFileAndNoTemporaryFile) {
  if (external()) GTEST_SKIP() << "kills the server, and needs it slowed to do so mid-transfer";
  writeFile(localFolder_ / "keep.bin", "old");
  bool fetched = false;
  {
    // Stop the server once the first bytes are in the temporary file.
    WhenDownloadStarts killer(localFolder_, [this] {
      server_->freeze();
      server_->kill();
    });
    fetched = get("huge.bin", localFolder_ / "keep.bin");
  }
  EXPECT_FALSE(fetched);
  const DWORD error = inet_->GetLastError();
  EXPECT_TRUE(error == ERROR_INTERNET_CONNECTION_ABORTED ||
              error == ERROR_INTERNET_CONNECTION_RESET)
      << error;
  EXPECT_EQ(readFile(localFolder_ / "keep.bin"), "old");
  EXPECT_EQ(folderNames(localFolder_), std::vector<std::string>{"keep.bin"});
}

TEST_P(InetTransferTest, UploadSourceProblemsAreReportedBeforeAnythingIsSent) {
  commands_.clear();
  EXPECT_FALSE(put(localFolder_ / "missing.txt", "x.txt"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(put(localFolder_ / "missing" / "x.txt", "x.txt"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(put(localFolder_, "x.txt"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(commands_.empty());
  if (!external()) {
    EXPECT_FALSE(fs::exists(serverRoot_ / "x.txt"));
  }
}

// Only a regular file has an end: a device, a FIFO or a socket, or a link to one, is refused
// before anything is sent (a link to /dev/zero would upload without end).
TEST_P(InetTransferTest, UploadOfAnythingButARegularFileIsRefusedBeforeAnythingIsSent) {
  fs::create_symlink("/dev/zero", localFolder_ / "zero");
  fs::create_symlink("/dev/null", localFolder_ / "null");
  ASSERT_EQ(::mkfifo((localFolder_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink(localFolder_ / "fifo", localFolder_ / "fifo-link");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (localFolder_ / "socket").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  commands_.clear();
  for (const char* name : {"zero", "null", "fifo", "fifo-link", "socket"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(put(localFolder_ / name, name));
    EXPECT_EQ(inet_->GetLastError(), ERROR_ACCESS_DENIED);
    if (!external()) {
      EXPECT_FALSE(fs::exists(serverRoot_ / name));
    }
  }
  ::close(sock);
  EXPECT_TRUE(commands_.empty());
}

// An upload goes under a temporary name and replaces the file only once complete: a server
// killed in the middle leaves the old file as it was.
TEST_P(InetTransferTest, ServerKilledMidUploadLeavesTheOldRemoteFile) {
  if (external()) GTEST_SKIP() << "kills the server, and watches its disk for the upload's start";
  writeFile(serverRoot_ / "sub" / "target.bin", "the old file");
  fs::resize_file((writeFile(localFolder_ / "target.bin", ""), localFolder_ / "target.bin"),
                  16u << 20);
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, remotePath("sub")));
  std::atomic<bool> killed{false};
  std::thread killer([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      for (const auto& item : fs::directory_iterator(serverRoot_ / "sub", error)) {
        if (item.path().filename().string().starts_with(".vantreo-upload-") &&
            fs::file_size(item.path(), error) > (1u << 20) && !error) {
          server_->kill();
          killed = true;
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_FALSE(put(localFolder_ / "target.bin", "target.bin"));
  killer.join();
  ASSERT_TRUE(killed);
  EXPECT_EQ(readFile(serverRoot_ / "sub" / "target.bin"), "the old file");
  EXPECT_NE(lastResponse().find("could not be deleted"), std::string::npos) << lastResponse();
}

TEST_P(InetTransferTest, UploadRefusedByTheServerIsAnExtendedError) {
  if (external()) GTEST_SKIP() << "needs a folder closed to uploads, made on the server's disk";
  writeFile(localFolder_ / "up.txt", "u");
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, remotePath("readonly")));
  EXPECT_FALSE(put(localFolder_ / "up.txt", "up.txt"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_EQ(lastResponse().substr(0, 2), "55");
  EXPECT_FALSE(fs::exists(serverRoot_ / "readonly" / "up.txt"));
}

TEST_P(InetTransferTest, AfterTheServerCameBackAnUploadLandsInTheCurrentFolder) {
  if (external()) GTEST_SKIP() << "restarts the server";
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, remotePath("sub")));
  server_->kill();
  server_->restart();
  writeFile(localFolder_ / "after.txt", "a");
  commands_.clear();
  ASSERT_TRUE(put(localFolder_ / "after.txt", "after.txt")) << inet_->GetLastError();
  EXPECT_FALSE(fs::exists(serverRoot_ / "after.txt"));  // never in the login folder
  {
    EXPECT_EQ(readFile(serverRoot_ / "sub" / "after.txt"), "a");
    // libcurl logged in again, then the upload named the remembered folder in full.
    const auto stor = std::find_if(commands_.begin(), commands_.end(), [&](const std::string& c) {
      return c.starts_with("STOR " + remotePath("sub") + "/");
    });
    const auto pass = std::find(commands_.begin(), commands_.end(), "PASS ****");
    EXPECT_TRUE(pass < stor && stor != commands_.end());
  }
  // The new control connection speaks UTF-8 too: asked for right after the new log-in.
  const auto pass = std::find(commands_.begin(), commands_.end(), "PASS ****");
  EXPECT_EQ(std::find(pass, commands_.end(), "OPTS UTF8 ON") - pass, 2);  // right after PWD
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, ".."));
  EXPECT_EQ(currentDirectory(connection_), server_->loginDirectory());
}

INSTANTIATE_FOR_EVERY_SERVER(InetTransferTest);

// What works with any server, the external one too: there and back again.
class InetRoundTripTest : public InetTest {
 protected:
  std::string onlyOwnServersBecause() const override { return {}; }
};

TEST_P(InetRoundTripTest, BinaryAndAsciiFilesComeBackAsTheyWent) {
  const std::string bytes = binaryBytes(1 << 20);
  const std::string text = "one\ntwo\n\nthree\n";
  writeFile(localFolder_ / "out.bin", bytes);
  writeFile(localFolder_ / "out.txt", text);
  ASSERT_TRUE(inet_->FtpPutFileA(connection_, (localFolder_ / "out.bin").string(),
                                 "vantreo-round-trip.bin", FTP_TRANSFER_TYPE_BINARY, 0));
  ASSERT_TRUE(inet_->FtpPutFileA(connection_, (localFolder_ / "out.txt").string(),
                                 "vantreo-round-trip.txt", FTP_TRANSFER_TYPE_ASCII, 0));
  ASSERT_TRUE(inet_->FtpGetFileA(connection_, "vantreo-round-trip.bin",
                                 (localFolder_ / "in.bin").string(), false, FILE_FLAG_WRITE_THROUGH,
                                 FTP_TRANSFER_TYPE_BINARY, 0));
  ASSERT_TRUE(inet_->FtpGetFileA(connection_, "vantreo-round-trip.txt",
                                 (localFolder_ / "in.txt").string(), false, FILE_FLAG_WRITE_THROUGH,
                                 FTP_TRANSFER_TYPE_ASCII, 0));
  EXPECT_EQ(readFile(localFolder_ / "in.bin"), bytes);
  EXPECT_EQ(readFile(localFolder_ / "in.txt"), text);
}

INSTANTIATE_FOR_EVERY_SERVER(InetRoundTripTest);

}  // namespace
}  // namespace inettest
