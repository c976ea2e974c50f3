// Real FTP servers for the tests: pyftpdlib and vsftpd on free loopback ports, or an external
// server named by VANTREO_TEST_FTP.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Scripted: a small server of our own that misbehaves as told (ftp_server_scripted.py).
enum class ServerKind { Pyftpdlib, Vsftpd, External, Scripted };
std::string serverKindName(ServerKind kind);  // "pyftpdlib", "vsftpd", "external", "scripted"

struct ServerOptions {
  // false: the login directory is the root folder's absolute path (vsftpd local_root without
  // chroot); pyftpdlib cannot do that and ignores it.
  bool chroot = true;
  std::vector<std::string> readOnlySubfolders;  // relative folders where uploads are refused
  // pyftpdlib only: the server process ends after sending this many lines of a listing
  // (0: never), which leaves the client with some entries and a dead connection.
  int dieAfterListingLines = 0;
  bool refuseEpsv = false;  // pyftpdlib only: answers EPSV with 500, as PASV-only servers do
  // Offers AUTH TLS with this certificate and key (PEM files) when set; clear text stays
  // allowed. The server then logs every command (vsftpd masks the password, pyftpdlib too).
  std::filesystem::path tlsCertificate;
  std::filesystem::path tlsKey;
  bool implicitTls = false;  // vsftpd only: TLS from the first byte (ftps://)
  // vsftpd only: anonymous log-ins too, into the root folder (then root's, closed to uploads).
  // Anonymous users may put new files into its subfolders, but neither rename, delete nor
  // overwrite anything there, as on many public upload folders.
  bool anonymousUploads = false;
  // Scripted only: the faults it shows, named as in ftp_server_scripted.py ("short-retr", ...).
  std::vector<std::string> faults;
  // pyftpdlib and vsftpd: each transfer's speed limit in bytes per second (0: none). Lets a
  // test act in the middle of a transfer of a few megabytes instead of hundreds.
  int bytesPerSecond = 0;
  // pyftpdlib and vsftpd: connections one address may hold at once (0: no limit); one more is
  // refused with 421, as crowded public servers do.
  int maxConnectionsPerAddress = 0;
};

// vsftpd logs in to the served folder's absolute path, below "/"; pyftpdlib still at "/".
inline ServerOptions loginBelowRoot() {
  ServerOptions options;
  options.chroot = false;
  return options;
}

class FtpServer {
 public:
  // Starts a server serving `root` (a local folder that exists) and returns once it has
  // logged a client in. Returns nullptr when the kind is unavailable here (External without
  // VANTREO_TEST_FTP, vsftpd when not root), with the reason in *whyNot.
  // vsftpd serves as a system user of its own: the folder tree is handed to that user at
  // start (and restart), so build the tree before starting the server.
  static std::unique_ptr<FtpServer> start(ServerKind kind, const std::filesystem::path& root,
                                          const ServerOptions& options = {},
                                          std::string* whyNot = nullptr);
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;
  ~FtpServer();  // stops the server

  ServerKind kind() const { return kind_; }
  std::string serverText() const;  // what a user types: "127.0.0.1:PORT"
  std::string user() const { return user_; }
  std::string password() const { return password_; }
  std::string loginDirectory() const { return loginDirectory_; }  // PWD right after login
  std::filesystem::path root() const { return root_; }            // empty for External
  // The passive data ports it offers, first and last; 0 for External.
  std::pair<int, int> passivePorts() const { return {passiveFirst_, passiveLast_}; }
  // Where tests may create and delete things: the login directory, or for External the
  // URL's folder below it. Absolute, without a trailing "/" (except the root "/").
  std::string testDirectory() const;
  std::string log() const;  // the server's own output, for failure messages

  // Signals go to the server and every process below it (vsftpd runs processes per session).
  // They do nothing for External.
  void freeze();   // SIGSTOP
  void thaw();     // SIGCONT
  void kill();     // SIGKILL now
  void restart();  // same port, same root; throws std::runtime_error when it fails
  void restart(const ServerOptions& options);  // same port and root, other options

 private:
  FtpServer() = default;
  bool useExternal(std::string* whyNot);
  bool prepareOwn(const std::filesystem::path& root, std::string* whyNot);
  bool launch(std::string* whyNot);
  bool waitUntilServing(std::string* whyNot);
  bool handTreeToVsftpd(std::string* whyNot);
  std::vector<std::string> commandLine() const;

  ServerKind kind_ = ServerKind::Pyftpdlib;
  std::filesystem::path root_;
  ServerOptions options_;
  std::filesystem::path privateFolder_;  // config, log, empty folder
  std::string host_ = "127.0.0.1";
  int port_ = 0;
  int passiveFirst_ = 0;
  int passiveLast_ = 0;
  std::string user_;
  std::string password_;
  std::string loginDirectory_ = "/";
  std::string folder_;  // External: the URL's folder, relative to the login directory
  pid_t pid_ = -1;
};

// Pyftpdlib, Vsftpd and External. External's tests skip themselves while VANTREO_TEST_FTP is
// unset, and fail when it is set and its server can't be reached.
std::vector<ServerKind> serverKindsUnderTest();
bool externalServerRequested();
std::string whyServerMissing(ServerKind kind, const std::string& whyNot);

// In a test's SetUp, after FtpServer::start gave null: skips, or fails for a server that the
// person running the tests asked for by VANTREO_TEST_FTP.
#define SKIP_OR_FAIL_WITHOUT_SERVER(kind, whyNot)                                                \
  do {                                                                                           \
    if ((kind) == testsupport::ServerKind::External && testsupport::externalServerRequested()) { \
      FAIL() << "VANTREO_TEST_FTP names a server that can't be reached: " << (whyNot);           \
    }                                                                                            \
    GTEST_SKIP() << testsupport::whyServerMissing((kind), (whyNot));                             \
  } while (false)

}  // namespace testsupport
