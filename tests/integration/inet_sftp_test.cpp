// The library over SFTP against a real OpenSSH server: host keys, log-ins, browse, Get, Put,
// and managing files.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "inet_fixture.h"
#include "inet_sftp_fixture.h"
#include "support/ftp_server_process.h"

namespace inettest {
namespace {

using inet::DWORD;
using inet::HINTERNET;

// Reads one listing to its end and keeps both ways it can stop. When the first call fails, its
// error goes into firstError and the entries stay empty. Otherwise endError holds what ended the
// walk, which is ERROR_NO_MORE_FILES for a listing read in full.
Listed listOf(inet::WinInet& inet, HINTERNET connection) {
  Listed listed;
  inet::WIN32_FIND_DATA data;
  const HINTERNET find = inet.FtpFindFirstFileA(connection, "*.*", &data, 0, 0);
  if (find == 0) {
    listed.firstError = inet.GetLastError();
    return listed;
  }
  // The first call has already filled `data` with the first entry, so the body must run before the
  // next one is asked for. A plain while loop would lose that entry.
  do {
    listed.entries.emplace_back(data.fullName, data.dwFileAttributes);
  } while (inet.InternetFindNextFileA(find, &data));
  // Read before the find handle is closed, since closing is another library call and could set a
  // last error of its own.
  listed.endError = inet.GetLastError();
  inet.InternetCloseHandle(find);
  // The server may list in any order. Sorting by name lets a test compare against a fixed list.
  std::sort(listed.entries.begin(), listed.entries.end());
  return listed;
}

// ---- Host keys ----

TEST_F(SftpTest, AnUnknownHostKeyEndsTheConnectBeforeAnyLogInAndIsShown) {
  // Nothing has been trusted yet: trustServer() is not called here, so neither known-hosts file
  // vouches for the server and the connect has to stop at its key.
  EXPECT_EQ(connectWithPassword(), 0u);
  EXPECT_EQ(inet_->GetLastError(), inet::ERROR_INTERNET_SSH_HOST_KEY_UNKNOWN);
  inet::ServerHostKey key;
  ASSERT_TRUE(inet_->InternetGetServerHostKeyA(&key));
  EXPECT_EQ(key.host, "127.0.0.1");
  EXPECT_EQ(key.port, server_.port());
  EXPECT_EQ(key.keyType, "ssh-ed25519");
  EXPECT_EQ(key.fingerprint, server_.fingerprint());
  EXPECT_EQ("[127.0.0.1]:" + std::to_string(key.port) + " " + key.keyType + " " + key.keyBase64,
            server_.knownHostsLine());
  // No: nothing was asked of the server beyond the key exchange, not even the user's name.
  EXPECT_EQ(serverAuthentications(), 0) << server_.log();
  // Meeting a key must not trust it. The library's own file comes into being only when something
  // decides to store the key.
  EXPECT_FALSE(std::filesystem::exists(files_.knownHosts));
}

// The counterpart of the unknown key: once the key is trusted the same call logs in, the
// connection reports SSH and not TLS, and there is no host key left to ask the user about, so that
// query returns false.
TEST_F(SftpTest, ATrustedHostKeyLogsIn) {
  trustServer();
  const HINTERNET connection = connectWithPassword();
  ASSERT_NE(connection, 0u) << inet_->GetLastError() << " " << lastResponseOf(*inet_);
  inet::ConnectionSecurity security;
  ASSERT_TRUE(inet_->InternetGetConnectionSecurityA(connection, &security));
  EXPECT_TRUE(security.ssh);
  EXPECT_FALSE(security.tls);
  EXPECT_EQ(security.hostKeyType, "ssh-ed25519");
  inet::ServerHostKey none;
  EXPECT_FALSE(inet_->InternetGetServerHostKeyA(&none));
}

// The key stands only in the user's own OpenSSH file. The log-in must work from there, without
// copying the key into the library's file.
TEST_F(SftpTest, AKeyInOpensshsOwnFileIsTrustedAndThatFileIsNeverWritten) {
  const std::string line = server_.knownHostsLine() + "\n";
  // The comment line ahead of the key would be lost by code that parsed the file and wrote it
  // back, so the comparison after the connect also catches a rewrite that keeps the key.
  writeFile(files_.userKnownHosts, "# mine\n" + line);
  ::chmod(files_.userKnownHosts.c_str(), 0444);
  EXPECT_NE(connectWithPassword(), 0u) << inet_->GetLastError();
  EXPECT_EQ(readFile(files_.userKnownHosts), "# mine\n" + line);
  EXPECT_FALSE(std::filesystem::exists(files_.knownHosts));
}

TEST_F(SftpTest, AChangedHostKeyIsRefusedBeforeAnyLogInNamingTheOldLine) {
  writeFile(files_.knownHosts, "# trusted in Vantreo\n" + server_.knownHostsLine() + "\n");
  std::string whyNot;
  ASSERT_TRUE(server_.changeHostKey(&whyNot)) << whyNot;
  EXPECT_EQ(connectWithPassword(), 0u);
  EXPECT_EQ(inet_->GetLastError(), inet::ERROR_INTERNET_SSH_HOST_KEY_CHANGED);
  inet::ServerHostKey key;
  ASSERT_TRUE(inet_->InternetGetServerHostKeyA(&key));
  // The report mixes two keys on purpose: the fingerprint is that of the key the server shows now,
  // while the file and line point to the old entry that disagrees with it.
  EXPECT_EQ(key.fingerprint, server_.fingerprint());
  EXPECT_EQ(key.knownHostsFile, files_.knownHosts);
  EXPECT_EQ(key.knownHostsLine, 2);
  EXPECT_EQ(serverAuthentications(), 0) << server_.log();
}

// ---- Log-ins ----

TEST_F(SftpTest, AWrongPasswordIsALoginFailure) {
  trustServer();
  EXPECT_EQ(connect(server_.user(), "not the password"), 0u);
  EXPECT_EQ(inet_->GetLastError(), inet::ERROR_INTERNET_LOGIN_FAILURE);
  // The response text may be shown to the user, so the password that was tried must not be
  // repeated in it.
  EXPECT_EQ(lastResponseOf(*inet_).find("not the password"), std::string::npos);
}

TEST_F(SftpTest, AKeyLogsInWithoutAPassword) {
  trustServer();
  // The first path names no file. The log-in has to pass over it and try the second key, and with
  // an empty password only that key can succeed.
  files_.privateKeys = {(folder_ / "id_missing").string(), server_.makeUserKey("id_plain", "")};
  EXPECT_NE(connect(server_.user(), ""), 0u) << inet_->GetLastError();
}

// Goes through three states of one key: no passphrase known gives PASSPHRASE_NEEDED and names the
// key file, a wrong one gives a plain log-in failure, and the right one logs in. The caller can so
// tell when to ask and when to say the answer was wrong.
TEST_F(SftpTest, AKeyWithAPassphraseAsksForItAndLogsInOnceGiven) {
  trustServer();
  const std::string key = server_.makeUserKey("id_sealed", "open sesame");
  files_.privateKeys = {key};
  EXPECT_EQ(connect(server_.user(), ""), 0u);
  EXPECT_EQ(inet_->GetLastError(), inet::ERROR_INTERNET_SSH_PASSPHRASE_NEEDED);
  inet::ServerHostKey wanted;
  ASSERT_TRUE(inet_->InternetGetServerHostKeyA(&wanted));
  EXPECT_EQ(wanted.keyNeedingPassphrase, key);
  // Setting a passphrase succeeds even when it is wrong. It is tried against the key only at the
  // next connect.
  ASSERT_TRUE(inet_->InternetSetKeyPassphraseA(session_, key, "wrong"));
  EXPECT_EQ(connect(server_.user(), ""), 0u);
  EXPECT_EQ(inet_->GetLastError(), inet::ERROR_INTERNET_LOGIN_FAILURE);
  ASSERT_TRUE(inet_->InternetSetKeyPassphraseA(session_, key, "open sesame"));
  EXPECT_NE(connect(server_.user(), ""), 0u) << inet_->GetLastError();
}

// The agent holds the key; no key file is given to the library.
TEST_F(SftpTest, TheSshAgentLogsIn) {
  trustServer();
  const std::string key = server_.makeUserKey("id_agent", "");
  const std::string socket = (folder_ / "agent.sock").string();
  // With -D the agent stays in the foreground, so the process started here is the agent itself and
  // can be ended by this pid. With -a it listens at a path the test knows in advance.
  const pid_t agent = testsupport::spawnInOwnGroup({"/usr/bin/ssh-agent", "-D", "-a", socket},
                                                   folder_ / "agent.log");
  // The agent makes its socket some time after it starts. The loop gives it up to 200 waits of 10
  // ms, about 2 seconds, before ssh-add needs it.
  for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(
      testsupport::runCommand("SSH_AUTH_SOCK=" + socket + " ssh-add -q " + key + " 2>/dev/null"));
  // From here on the agent alone holds the private key, so a log-in cannot have come from the
  // file.
  std::filesystem::remove(key);
  ::setenv("SSH_AUTH_SOCK", socket.c_str(), 1);
  // SSH_AUTH_SOCK is set for this one call and removed right after, so that later tests in the
  // process do not find an agent.
  const HINTERNET connection = connect(server_.user(), "");
  ::unsetenv("SSH_AUTH_SOCK");
  testsupport::killTreeAndReap(agent);
  EXPECT_NE(connection, 0u) << inet_->GetLastError() << " " << lastResponseOf(*inet_);
}

// ---- Browse, Get, Put ----

class SftpFilesTest : public SftpTest {
 protected:
  void SetUp() override {
    SftpTest::SetUp();
    // A skip in the base SetUp returns only from that function. Without this check the rest would
    // go on with no server running.
    if (IsSkipped()) return;
    const auto root = server_.root();
    // Makes five entries in the log-in folder, a count the tests below rely on: a folder, two
    // plain files, a name with a non-ASCII byte, and a link. The inner folder and deep.txt do not
    // show at that level.
    std::filesystem::create_directories(root / "a folder" / "inner");
    writeFile(root / "a folder" / "inner" / "deep.txt", "deep");
    writeFile(root / "with spaces .txt", "spaces");
    writeFile(root / "bytes.bin", allBytes(3 << 20));
    // The single byte E9 is é in Latin-1 but not valid UTF-8, so the name survives only if it is
    // passed on byte for byte.
    writeFile(root / std::string("caf\xe9.txt"), "latin-1");
    std::filesystem::create_symlink("bytes.bin", root / "link to bytes");
    server_.handToUser();
    trustServer();
    connection_ = connectWithPassword();
    ASSERT_NE(connection_, 0u) << inet_->GetLastError() << " " << lastResponseOf(*inet_);
  }

  std::string localPath(const std::string& name) const { return (folder_ / name).string(); }
  // A Put of 256 MiB over bytes.bin, stopped by `stop` once 1 MiB has gone; the Put's result.
  bool putStoppedBy(const std::function<void(inet::CallMonitor&)>& stop) {
    // The file is 256 times the amount that triggers the stop, so the upload is still far from its
    // end when `stop` runs.
    writeFile(localPath("big.bin"), allBytes(256 << 20));
    inet::CallMonitor monitor;
    inet_->SetCallMonitor(&monitor);
    // FtpPutFileA blocks the calling thread until it ends, so a second thread has to watch the
    // progress and call `stop`.
    std::thread stopper([&] {
      while (monitor.bytesDone < (1 << 20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      stop(monitor);
    });
    const bool put = inet_->FtpPutFileA(connection_, localPath("big.bin"), "bytes.bin",
                                        inet::FTP_TRANSFER_TYPE_BINARY, 0);
    // The monitor is a local that both the thread and the library use. The thread is joined and
    // the library told to let go of it before this function returns.
    stopper.join();
    inet_->SetCallMonitor(nullptr);
    return put;
  }

  HINTERNET connection_ = 0;
};

TEST_F(SftpFilesTest, TheLoginFolderIsListedWithFoldersLinksAndNamesAsTheyAre) {
  char buffer[1024];
  // The length goes in as the size of the buffer and comes back as the length of the path, which
  // is what builds the string below.
  DWORD length = sizeof buffer;
  ASSERT_TRUE(inet_->FtpGetCurrentDirectoryA(connection_, buffer, &length));
  EXPECT_EQ(std::string(buffer, length), server_.root().string());
  const Listed listed = listOf(*inet_, connection_);
  EXPECT_EQ(listed.firstError, 0u);
  EXPECT_EQ(listed.endError, inet::ERROR_NO_MORE_FILES);
  // In the order listOf sorts them. The link is reported as a folder with the reparse-point flag
  // although its target is a plain file.
  const std::vector<std::pair<std::string, DWORD>> expected = {
      {"a folder", inet::FILE_ATTRIBUTE_DIRECTORY},
      {"bytes.bin", inet::FILE_ATTRIBUTE_NORMAL},
      {std::string("caf\xe9.txt"), inet::FILE_ATTRIBUTE_NORMAL},
      {"link to bytes", inet::FILE_ATTRIBUTE_DIRECTORY | inet::FILE_ATTRIBUTE_REPARSE_POINT},
      {"with spaces .txt", inet::FILE_ATTRIBUTE_NORMAL},
  };
  EXPECT_EQ(listed.entries, expected);
}

TEST_F(SftpFilesTest, FoldersAreOpenedByFullAndRelativePaths) {
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, "a folder"));
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, "inner"));
  Listed listed = listOf(*inet_, connection_);
  ASSERT_EQ(listed.entries.size(), 1u);
  EXPECT_EQ(listed.entries[0].first, "deep.txt");
  // A full path leaves the nested folder in one step, and the listing is again the five entries
  // SetUp made.
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, server_.root().string()));
  EXPECT_EQ(listOf(*inet_, connection_).entries.size(), 5u);
  // Changing to a folder that does not exist still returns true. The failure shows only when the
  // folder is listed.
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, "no such folder"));
  EXPECT_EQ(listOf(*inet_, connection_).firstError, inet::ERROR_INTERNET_EXTENDED_ERROR);
}

TEST_F(SftpFilesTest, GetAndPutMoveEveryByteAndTheAsciiOptionChangesNothing) {
  const std::string local = localPath("copy.bin");
  ASSERT_TRUE(inet_->FtpGetFileA(connection_, "bytes.bin", local, false, 0,
                                 inet::FTP_TRANSFER_TYPE_ASCII, 0))
      << lastResponseOf(*inet_);
  EXPECT_EQ(readFile(local), allBytes(3 << 20));
  // Holds CR LF, a lone CR and a lone LF, so a line-end conversion in either direction would
  // change at least one of them.
  const std::string lines = "one\r\ntwo\rthree\n";
  writeFile(localPath("lines.txt"), lines);
  ASSERT_TRUE(inet_->FtpPutFileA(connection_, localPath("lines.txt"), "with spaces .txt",
                                 inet::FTP_TRANSFER_TYPE_ASCII, 0))
      << lastResponseOf(*inet_);
  EXPECT_EQ(readFile(server_.root() / "with spaces .txt"), lines);
  ASSERT_TRUE(inet_->FtpPutFileA(connection_, local, "new.bin", inet::FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(readFile(server_.root() / "new.bin"), allBytes(3 << 20));
  // An upload is written under a temporary name and then renamed over the target. After two good
  // Puts neither temporary name may remain.
  for (const std::string& name : folderNames(server_.root())) {
    EXPECT_FALSE(name.starts_with(".vantreo-upload-")) << name;
  }
}

TEST_F(SftpFilesTest, ABrokenDownloadKeepsTheLocalFile) {
  writeFile(server_.root() / "big.bin", allBytes(256 << 20));
  server_.handToUser();
  const std::string local = localPath("big.bin");
  writeFile(local, "the old file");
  {
    // The block bounds the breaker's life to the Get it interrupts, so the checks on the folder
    // come after it has been destroyed.
    WhenDownloadStarts breaker(folder_, [this] { server_.stop(); });
    EXPECT_FALSE(inet_->FtpGetFileA(connection_, "big.bin", local, false, 0,
                                    inet::FTP_TRANSFER_TYPE_BINARY, 0));
  }
  EXPECT_NE(inet_->GetLastError(), 0u);
  EXPECT_EQ(readFile(local), "the old file");
  // The Get was made without FTP_FLAG_RESUME, so no partial file may stay beside the old one.
  // known_hosts is there because SetUp trusted the server.
  EXPECT_EQ(folderNames(folder_), (std::vector<std::string>{"big.bin", "known_hosts"}));
}

TEST_F(SftpFilesTest, ACancelledUploadKeepsTheServersFileAndLeavesNoTemporaryFile) {
  EXPECT_FALSE(putStoppedBy([](inet::CallMonitor& monitor) { monitor.cancelled = true; }));
  EXPECT_EQ(inet_->GetLastError(), inet::ERROR_INTERNET_OPERATION_CANCELLED);
  // The upload went to a temporary file, so the 3 MiB already under this name stay whole. The
  // connection still works after a cancel, which is why the leftover can be removed and is looked
  // for below.
  EXPECT_EQ(readFile(server_.root() / "bytes.bin"), allBytes(3 << 20));
  for (const std::string& name : folderNames(server_.root())) {
    EXPECT_FALSE(name.starts_with(".vantreo-upload-")) << name;
  }
}

TEST_F(SftpFilesTest, ABrokenUploadKeepsTheServersFile) {
  // With the server gone the client can no longer remove its temporary file, so this test checks
  // only the target.
  EXPECT_FALSE(putStoppedBy([this](inet::CallMonitor&) { server_.stop(); }));
  EXPECT_EQ(readFile(server_.root() / "bytes.bin"), allBytes(3 << 20));
}

// With nothing kept from an earlier transfer, the resumable calls bring and send files whole,
// and leave nothing behind; the keep-alive leaves the session as it is.
TEST_F(SftpFilesTest, TheResumeAndKeepAliveCallsWorkWholeOverSftp) {
  ASSERT_TRUE(inet_->FtpKeepAliveA(connection_, 0)) << inet_->GetLastError();
  const std::string local = localPath("copy.bin");
  // The size is what SetUp wrote, 3 << 20 or 3,145,728 bytes, and no time is given.
  const inet::ListedFile listed{3 << 20, std::nullopt};
  inet::PartialDownload partial;
  EXPECT_FALSE(inet_->FtpFindPartialDownloadA(connection_, "bytes.bin", local, listed, &partial));
  EXPECT_EQ(inet_->GetLastError(), inet::ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(inet_->FtpGetFileResumableA(connection_, "bytes.bin", local, false, 0,
                                          inet::FTP_TRANSFER_TYPE_BINARY | inet::FTP_FLAG_RESUME,
                                          listed))
      << lastResponseOf(*inet_);
  EXPECT_EQ(readFile(local), allBytes(3 << 20));
  ASSERT_TRUE(inet_->FtpPutFileA(
      connection_, local, "sent.bin",
      inet::FTP_TRANSFER_TYPE_BINARY | inet::FTP_FLAG_RESUME | inet::FTP_FLAG_TARGET_IS_NEW, 0))
      << lastResponseOf(*inet_);
  EXPECT_EQ(readFile(server_.root() / "sent.bin"), allBytes(3 << 20));
  for (const std::string& name : folderNames(server_.root())) {
    EXPECT_FALSE(name.starts_with(".vantreo-upload-")) << name;
  }
  // The five entries from SetUp and sent.bin. A leftover of either transfer in this folder would
  // make it seven or more.
  EXPECT_EQ(listOf(*inet_, connection_).entries.size(), 6u);
}

TEST_F(SftpFilesTest, FoldersAndFilesAreMadeRenamedChangedAndRemoved) {
  const auto root = server_.root();
  // The quotes in the name matter because requests such as rename put their paths between double
  // quotes. A name that is not escaped would break the request apart.
  ASSERT_TRUE(inet_->FtpCreateDirectoryA(connection_, "new \"folder\"")) << lastResponseOf(*inet_);
  EXPECT_TRUE(std::filesystem::is_directory(root / "new \"folder\""));
  ASSERT_TRUE(inet_->FtpRenameFileA(connection_, "with spaces .txt", "new \"folder\"/moved.txt"));
  EXPECT_EQ(readFile(root / "new \"folder\"" / "moved.txt"), "spaces");
  ASSERT_TRUE(inet_->FtpSetPermissionsA(connection_, "new \"folder\"/moved.txt", 0640));
  EXPECT_EQ(std::filesystem::status(root / "new \"folder\"" / "moved.txt").permissions(),
            std::filesystem::perms(0640));
  // The folder still holds moved.txt, so the server refuses. The same call succeeds below once the
  // file has been deleted, there by its full path.
  EXPECT_FALSE(inet_->FtpRemoveDirectoryA(connection_, "new \"folder\""));
  EXPECT_EQ(inet_->GetLastError(), inet::ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_NE(lastResponseOf(*inet_).find("rmdir"), std::string::npos);
  ASSERT_TRUE(inet_->FtpDeleteFileA(connection_, root.string() + "/new \"folder\"/moved.txt"));
  ASSERT_TRUE(inet_->FtpRemoveDirectoryA(connection_, "new \"folder\""));
  EXPECT_FALSE(std::filesystem::exists(root / "new \"folder\""));
}

class SftpLimitsTest : public SftpTest {};

TEST_F(SftpLimitsTest, AListingPastTheEntryBoundEndsWithError8) {
  for (int i = 0; i < 20; ++i) writeFile(server_.root() / ("f" + std::to_string(i)), "x");
  server_.handToUser();
  inet::EngineLimits limits;
  limits.listingEntries = 10;
  // The limits are given when the library object is made, so the fixture's object is replaced. Its
  // session belonged to the old object, and a new one has to be opened before connecting.
  inet_ = inet::makeCurlWinInet(testTimeouts(), nullptr, limits);
  session_ = inet_->InternetOpenA("Vantreo test", inet::INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  trustServer();
  const HINTERNET connection = connectWithPassword();
  ASSERT_NE(connection, 0u);
  const Listed listed = listOf(*inet_, connection);
  // Twenty files against a bound of ten: the listing fails at its first call, so a caller does not
  // mistake the first ten names for the whole folder.
  EXPECT_EQ(listed.firstError, inet::ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace
}  // namespace inettest
