// Connections the server ended while idle, the keep-alive call, and the TLS each new control
// connection asks for, seen through the library's trace.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "inet_fixture.h"
#include "support/tls_certificate.h"

namespace inettest {
namespace {

using namespace inet;

const std::string kInner(20000, 'i');
const std::string kUp(30000, 'u');

int occurrences(const std::string& text, const std::string& part) {
  int found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// Public: the table of actions below drives it.
class IdleTest : public testing::Test {
 public:
  void SetUp() override {
    localFolder_ = makeTemporaryFolder("local");
    serverRoot_ = makeTemporaryFolder("served");
    fs::create_directories(serverRoot_ / "sub");
    writeFile(serverRoot_ / "sub" / "inner.bin", kInner);
    writeFile(localFolder_ / "up.bin", kUp);
    certificateFolder_ = makeTemporaryFolder("certificate");
  }
  void TearDown() override {
    if (inet_ && session_ != 0) inet_->InternetCloseHandle(session_);
    inet_.reset();
    server_.reset();
    for (const fs::path& folder : {serverRoot_, localFolder_, certificateFolder_})
      removeFolder(folder);
  }
  // Starts the server; false (the test skipped) where it can't run here.
  bool start(ServerKind kind, const testsupport::ServerOptions& options) {
    std::string whyNot;
    server_ = testsupport::FtpServer::start(kind, serverRoot_, options, &whyNot);
    if (!server_) return false;
    inet_ = makeCurlWinInet(testTimeouts(), commandsTo([this](const std::string& command) {
                              commands_.push_back(command);
                            }));
    session_ = inet_->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    return session_ != 0;
  }
  HINTERNET connect() {
    commands_.clear();
    return inet_->InternetConnectA(session_, server_->serverText(), 0, server_->user(),
                                   server_->password(), INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE,
                                   0);
  }
  bool sent(const std::string& start) const {
    return std::any_of(commands_.begin(), commands_.end(),
                       [&](const std::string& c) { return c.starts_with(start); });
  }
  bool listsInner(HINTERNET connection) {
    WIN32_FIND_DATA record;
    const HINTERNET find = inet_->FtpFindFirstFileA(connection, "*.*", &record, 0, 0);
    if (find == 0) return false;
    bool found = false;
    do found = found || std::string(record.cFileName) == "inner.bin";
    while (inet_->InternetFindNextFileA(find, &record));
    inet_->InternetCloseHandle(find);
    return found;
  }
  std::string lastResponse() { return lastResponseOf(*inet_); }

  fs::path localFolder_;
  fs::path serverRoot_;
  fs::path certificateFolder_;
  std::unique_ptr<testsupport::FtpServer> server_;
  std::vector<std::string> commands_;
  std::unique_ptr<WinInet> inet_;
  HINTERNET session_ = 0;
};

struct IdleAction {
  const char* name;
  std::function<bool(IdleTest&, HINTERNET)> run;  // true when it did its work
};

std::vector<IdleAction> idleActions() {
  return {
      {"list", [](IdleTest& t, HINTERNET c) { return t.listsInner(c); }},
      {"get",
       [](IdleTest& t, HINTERNET c) {
         const fs::path local = t.localFolder_ / "got.bin";
         return t.inet_->FtpGetFileA(c, "inner.bin", local.string(), false, 0,
                                     FTP_TRANSFER_TYPE_BINARY, 0) &&
                readFile(local) == kInner;
       }},
      {"put",
       [](IdleTest& t, HINTERNET c) {
         return t.inet_->FtpPutFileA(c, (t.localFolder_ / "up.bin").string(), "up.bin",
                                     FTP_TRANSFER_TYPE_BINARY, 0) &&
                readFile(t.serverRoot_ / "sub" / "up.bin") == kUp;
       }},
  };
}

// A server that ended the session while it was idle, with its goodbye ("421 Timeout." as
// vsftpd sends it, which libcurl alone would take as the next command's reply) or without: the
// next call logs in anew on its own and works in the remembered folder. A server that offered
// no TLS at the first log-in is not asked again.
TEST_F(IdleTest, ACallAfterTheServerEndedAnIdleSessionLogsInAnewAndWorksInTheSameFolder) {
  for (const char* fault : {"idle-421", "idle-close"}) {
    SCOPED_TRACE(fault);
    testsupport::ServerOptions options;
    options.faults = {fault};
    ASSERT_TRUE(start(ServerKind::Scripted, options));
    const HINTERNET connection = connect();
    ASSERT_NE(connection, 0u) << inet_->GetLastError() << server_->log();
    ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection, "sub")) << lastResponse();
    int ended = 0;
    for (const IdleAction& action : idleActions()) {
      ASSERT_TRUE(testsupport::waitForLog(*server_, "-- idle end", ++ended)) << action.name;
      commands_.clear();
      EXPECT_TRUE(action.run(*this, connection))
          << action.name << ": " << inet_->GetLastError() << " " << lastResponse();
      ASSERT_FALSE(commands_.empty()) << action.name;
      EXPECT_EQ(commands_.front(), "USER " + server_->user()) << action.name;
    }
    inet_->InternetCloseHandle(session_);
    session_ = 0;
  }
}

// With the try level, a server that refuses AUTH gets the log-in on the same connection.
TEST_F(IdleTest, APlainServerOfNoRecordIsLoggedInOnTheConnectionThatAskedForTls) {
  ASSERT_TRUE(start(ServerKind::Scripted, {}));
  const int before = occurrences(server_->log(), "-- connected");  // the start's own probe
  ASSERT_NE(connect(), 0u) << inet_->GetLastError() << server_->log();
  EXPECT_EQ(commands_, (std::vector<std::string>{"AUTH TLS", "AUTH SSL", "USER " + server_->user(),
                                                 "PASS ****", "PWD", "FEAT"}));
  EXPECT_EQ(occurrences(server_->log(), "-- connected"), before + 1) << server_->log();
}

TEST_F(IdleTest, KeepAliveSendsNoopsOnlyWhenQuietAndKeepsTheSessionPastTheServersTimeOut) {
  testsupport::ServerOptions options;
  options.faults = {"idle-421"};
  ASSERT_TRUE(start(ServerKind::Scripted, options));
  const HINTERNET connection = connect();
  ASSERT_NE(connection, 0u) << inet_->GetLastError() << server_->log();
  commands_.clear();
  EXPECT_TRUE(inet_->FtpKeepAliveA(connection, 60'000));
  EXPECT_TRUE(commands_.empty()) << "used a moment ago";
  // Three times the server's idle time-out, a NOOP every 0.3 s.
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(inet_->FtpKeepAliveA(connection, 0)) << inet_->GetLastError();
  }
  EXPECT_EQ(commands_, std::vector<std::string>(10, "NOOP"));
  EXPECT_EQ(server_->log().find("-- idle end"), std::string::npos) << server_->log();
  // A listing open keeps the keep-alive off the connection, at once.
  WIN32_FIND_DATA record;
  const HINTERNET find = inet_->FtpFindFirstFileA(connection, "*.*", &record, 0, 0);
  ASSERT_NE(find, 0u) << inet_->GetLastError();
  EXPECT_FALSE(inet_->FtpKeepAliveA(connection, 0));
  EXPECT_EQ(inet_->GetLastError(), ERROR_FTP_TRANSFER_IN_PROGRESS);
  inet_->InternetCloseHandle(find);
  // Once the server ended the session, the keep-alive leaves it to the next call.
  ASSERT_TRUE(testsupport::waitForLog(*server_, "-- idle end"));
  commands_.clear();
  EXPECT_FALSE(inet_->FtpKeepAliveA(connection, 0));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_CONNECTION_ABORTED);
  EXPECT_TRUE(commands_.empty());
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection, "sub"));
  EXPECT_TRUE(listsInner(connection)) << inet_->GetLastError();
  EXPECT_FALSE(inet_->FtpKeepAliveA(0, 0));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INVALID_HANDLE);
}

// A server of no record with a certificate the system can't verify: the try level does not go
// on in clear after the handshake failed. Pinned, every connection demands TLS: the first, the
// one after the server ended an idle session, and the one to a server that no longer offers
// TLS, which is refused before any log-in.
TEST_F(IdleTest, EveryConnectionToAServerSeenWithTlsDemandsIt) {
  const auto files = testsupport::makeSelfSignedCertificate(certificateFolder_, "server");
  testsupport::ServerOptions options;
  options.tlsCertificate = files.certificate;
  options.tlsKey = files.key;
  options.idleSessionSeconds = 3;
  if (!start(ServerKind::Vsftpd, options)) GTEST_SKIP() << "needs vsftpd, as root";
  EXPECT_EQ(connect(), 0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_SEC_CERT_ERRORS);
  EXPECT_EQ(commands_, std::vector<std::string>{"AUTH TLS"});

  const std::string pin = testsupport::pinnedKeyOf(files);
  ASSERT_FALSE(pin.empty());
  ASSERT_TRUE(inet_->InternetSetServerTrustA(session_, {server_->serverText(), pin}));
  const HINTERNET connection = connect();
  ASSERT_NE(connection, 0u) << inet_->GetLastError() << lastResponse();
  const std::vector<std::string> tlsLogIn{"AUTH TLS", "USER " + server_->user(), "PASS ****",
                                          "PBSZ 0", "PROT P"};
  ASSERT_GE(commands_.size(), tlsLogIn.size());
  EXPECT_TRUE(std::equal(tlsLogIn.begin(), tlsLogIn.end(), commands_.begin()));
  // Past the idle time-out: over TLS, vsftpd ends the session without a reply in its log.
  std::this_thread::sleep_for(std::chrono::seconds(options.idleSessionSeconds + 2));
  commands_.clear();
  EXPECT_TRUE(inet_->FtpSetCurrentDirectoryA(connection, "sub") && listsInner(connection))
      << inet_->GetLastError() << lastResponse();
  ASSERT_GE(commands_.size(), tlsLogIn.size());
  EXPECT_TRUE(std::equal(tlsLogIn.begin(), tlsLogIn.end(), commands_.begin()));

  testsupport::ServerOptions plain;
  plain.idleSessionSeconds = 3;
  server_->restart(plain);  // ends the session
  commands_.clear();
  EXPECT_FALSE(listsInner(connection));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_TLS_NOT_OFFERED);
  EXPECT_FALSE(sent("USER") || sent("PASS")) << "sent in clear";
}

}  // namespace
}  // namespace inettest
