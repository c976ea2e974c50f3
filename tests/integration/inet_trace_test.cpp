// The library's trace against real servers: the events of a log-in over FTP, FTPS and SFTP,
// in order, with their status lines and connection numbers, and never a password.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "inet_fixture.h"
#include "inet_sftp_fixture.h"
#include "platform/inet/trace.h"
#include "scripted_fixture.h"
#include "support/tls_certificate.h"

namespace inettest {
namespace {

using namespace inet;

// What a sink was given, from any thread.
class TraceLog {
 public:
  // The function given to the library holds a pointer to this log and not a copy, so events land
  // here for as long as the library sends them.
  TraceSink sink() {
    return [this](const TraceEvent& event) {
      const std::lock_guard lock(mutex_);
      events_.push_back(event);
    };
  }
  // Returns a copy made under the lock. Callers can walk it freely while further events arrive,
  // but they see only what had come by the time of the call.
  std::vector<TraceEvent> events() const {
    const std::lock_guard lock(mutex_);
    return events_;
  }
  // Keeps the order of arrival. It takes no lock of its own, because events() does and a
  // std::mutex must not be locked twice by one thread.
  std::vector<std::string> texts(TraceKind kind) const {
    std::vector<std::string> texts;
    for (const TraceEvent& event : events())
      if (event.kind == kind) texts.push_back(event.text);
    return texts;
  }
  // Compares only the start of a line, so a test can leave out the part that varies, such as the
  // cipher's name after "TLS TLSv1.2, cipher ".
  bool hasStatus(const std::string& start) const {
    const auto statuses = texts(TraceKind::Status);
    return std::any_of(statuses.begin(), statuses.end(),
                       [&](const std::string& text) { return text.starts_with(start); });
  }
  // No event's text holds `secret`, in any kind.
  void expectNowhere(const std::string& secret) const {
    // Searching for an empty string succeeds at position 0 of any text, which would report a leak
    // in every event. An empty secret is therefore stopped here as a mistake in the test.
    ASSERT_FALSE(secret.empty());
    for (const TraceEvent& event : events())
      EXPECT_EQ(event.text.find(secret), std::string::npos) << event.text;
  }
  void clear() {
    const std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  // Mutable so that the const readers can lock it too.
  mutable std::mutex mutex_;
  std::vector<TraceEvent> events_;
};

// The connection's numbers in the order they first appear.
std::vector<int> connectionNumbers(const std::vector<TraceEvent>& events) {
  // Events numbered 4, 4, 5, 4 give {4, 5}. The tests use the size of the result: 1 means that the
  // events all belong to one connection.
  std::vector<int> numbers;
  for (const TraceEvent& event : events)
    if (std::find(numbers.begin(), numbers.end(), event.connection) == numbers.end())
      numbers.push_back(event.connection);
  return numbers;
}

// What openssl says of the certificate: "AB:CD:...", as the trace shows it.
std::string opensslFingerprint(const fs::path& certificate) {
  // Gets the fingerprint from the openssl tool and not from the library under test, so the two can
  // be held against each other. If the command cannot be run or prints no '=', the result is
  // empty, which the caller must check.
  const std::string command =
      "openssl x509 -noout -fingerprint -sha256 -in '" + certificate.string() + "'";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  if (pipe != nullptr) ::pclose(pipe);
  const auto equals = output.find('=');
  if (equals == std::string::npos) return {};
  // openssl prints a label, '=' and then the pairs of hex digits. Only what follows the first '='
  // is kept, and the line end is cut off next, since the trace's text has none.
  output = output.substr(equals + 1);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// Explicit starts in plain text and is upgraded by AUTH TLS. Implicit speaks TLS from the first
// byte, so no AUTH command appears in its trace.
enum class Tls { None, Explicit, Implicit };

// One row of the suite. The name becomes part of the test's name, for which googletest allows only
// letters, digits and underscores.
struct FtpLogInCase {
  std::string name;
  ServerKind server;
  Tls tls;
};

class FtpTraceTest : public testing::TestWithParam<FtpLogInCase> {
 protected:
  void SetUp() override {
    root_ = makeTemporaryFolder("trace-served");
    testsupport::ServerOptions options;
    if (GetParam().tls != Tls::None) {
      certificateFolder_ = makeTemporaryFolder("trace-certificate");
      certificate_ = testsupport::makeSelfSignedCertificate(certificateFolder_, "trace");
      options.tlsCertificate = certificate_.certificate;
      options.tlsKey = certificate_.key;
      options.implicitTls = GetParam().tls == Tls::Implicit;
    }
    std::string whyNot;
    server_ = testsupport::FtpServer::start(GetParam().server, root_, options, &whyNot);
    // Skips when this server cannot be started here, and the reason is shown. inet_ and session_
    // are then still unset, which TearDown allows for.
    if (!server_) GTEST_SKIP() << whyNot;
    inet_ = makeCurlWinInet(testTimeouts(), trace_.sink());
    session_ = inet_->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    ASSERT_NE(session_, 0u);
    // The test's own certificate, trusted as the window trusts one the user said Yes to.
    if (GetParam().tls != Tls::None) {
      // The trust is tied to the session and has to be set before the first connect, since a
      // self-signed certificate has no authority behind it to vouch for it.
      ASSERT_TRUE(inet_->InternetSetServerTrustA(
          session_, {server_->serverText(), testsupport::pinnedKeyOf(certificate_)}));
    }
  }
  void TearDown() override {
    // googletest runs TearDown after a skip or a failed assertion in SetUp too, so the library
    // object may not exist yet.
    if (inet_ && session_ != 0) inet_->InternetCloseHandle(session_);
    // The server is ended before the folder it serves from is removed.
    server_.reset();
    // Without TLS no certificate folder was made and its path is empty, so it is passed over.
    for (const fs::path& folder : {root_, certificateFolder_})
      if (!folder.empty()) removeFolder(folder);
  }
  HINTERNET connect(const std::string& password) {
    // Only implicit TLS is asked for by a flag. Explicit TLS connects with the same flags as the
    // plain case, and the test below still expects AUTH TLS as its first command.
    const DWORD flags =
        INTERNET_FLAG_PASSIVE | (GetParam().tls == Tls::Implicit ? INTERNET_FLAG_SECURE : 0);
    return inet_->InternetConnectA(session_, server_->serverText(), 0, server_->user(), password,
                                   INTERNET_SERVICE_FTP, flags, 0);
  }

  fs::path root_;
  fs::path certificateFolder_;
  testsupport::TlsFiles certificate_;
  std::unique_ptr<testsupport::FtpServer> server_;
  // Declared before inet_ and so destroyed after it: members go in reverse order, and the
  // library's sink writes into this log.
  TraceLog trace_;
  std::unique_ptr<WinInet> inet_;
  HINTERNET session_ = 0;
};

// The greeting first, then each command answered before the next goes: the log-in is lock-step.
TEST_P(FtpTraceTest, LogInShowsEachCommandWithItsReplyAndNeverThePassword) {
  const HINTERNET connection = connect(server_->password());
  ASSERT_NE(connection, 0u) << inet_->GetLastError() << " " << server_->log();
  const std::vector<TraceEvent> events = trace_.events();
  ASSERT_EQ(connectionNumbers(events).size(), 1u);
  // Holds pointers into `events`, which is a local copy that does not change, so they stay valid
  // to the end of the test.
  std::vector<const TraceEvent*> exchanged;
  for (const TraceEvent& event : events)
    if (event.kind != TraceKind::Status) exchanged.push_back(&event);
  // The greeting and at least four commands with their replies make 1 + 4 * 2 = 9.
  ASSERT_GE(exchanged.size(), 9u);
  EXPECT_EQ(exchanged[0]->kind, TraceKind::ReplyReceived);
  EXPECT_TRUE(exchanged[0]->text.starts_with("220")) << exchanged[0]->text;
  for (std::size_t i = 1; i < exchanged.size(); ++i) {
    // Index 0 is the greeting, so commands stand at the odd places and replies at the even ones: 1
    // is a command, 2 its reply, 3 the next command. Two commands sent in a row would break the
    // pattern.
    const TraceKind expected = i % 2 == 1 ? TraceKind::CommandSent : TraceKind::ReplyReceived;
    EXPECT_EQ(exchanged[i]->kind, expected) << i << ": " << exchanged[i]->text;
  }
  const std::vector<std::string> commands = trace_.texts(TraceKind::CommandSent);
  // Gives a command's place in the list, or the size of the list when it is absent. That is why a
  // comparison with commands.size() below tests whether the command was sent.
  const auto at = [&](const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) - commands.begin();
  };
  const auto user = at("USER " + server_->user());
  // Shows both that USER was sent and that something follows it, so the next line can index
  // safely.
  ASSERT_LT(user + 1, static_cast<long>(commands.size()));
  EXPECT_EQ(commands[user + 1], "PASS ****");
  EXPECT_LT(at("PASS ****"), at("PWD"));
  // The check above would also pass with PWD missing, because its place would then be the list's
  // size. This one makes sure that it was sent.
  EXPECT_LT(at("PWD"), static_cast<long>(commands.size()));
  if (GetParam().tls == Tls::Explicit) {
    // AUTH TLS has to come before USER and PASS, or the name and password would cross the network
    // in plain text.
    EXPECT_EQ(commands.front(), "AUTH TLS");
  }
  if (GetParam().tls != Tls::None) {
    // PROT P asks for the data connections to be encrypted as well. Both kinds of TLS need it, as
    // protecting the control connection does not cover them.
    EXPECT_LT(at("PROT P"), static_cast<long>(commands.size()));
  }
  const auto replies = trace_.texts(TraceKind::ReplyReceived);
  // 230 is the FTP reply for a user who is logged in.
  EXPECT_TRUE(std::any_of(replies.begin(), replies.end(),
                          [](const std::string& r) { return r.starts_with("230"); }));

  // The status lines: where it connects first, and what protects the connection.
  const auto statuses = trace_.texts(TraceKind::Status);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), "Connecting to " + server_->serverText());
  EXPECT_EQ(events.front().kind, TraceKind::Status);
  if (GetParam().tls != Tls::None) {
    EXPECT_TRUE(trace_.hasStatus("TLS TLSv1.2, cipher ")) << ::testing::PrintToString(statuses);
    // The fingerprint in the trace is what a user would compare by eye, so it has to match
    // openssl's digit for digit.
    const std::string fingerprint = opensslFingerprint(certificate_.certificate);
    ASSERT_FALSE(fingerprint.empty());
    EXPECT_TRUE(trace_.hasStatus("Certificate SHA-256 " + fingerprint))
        << ::testing::PrintToString(statuses);
  } else {
    EXPECT_FALSE(trace_.hasStatus("TLS "));
  }
  trace_.expectNowhere(server_->password());
  inet_->InternetCloseHandle(connection);
}

// A refused log-in ends in one Error of the connection, with the server's reply; the wrong
// password shows nowhere either. A second connection has a number of its own.
TEST_P(FtpTraceTest, RefusedLogInIsAnErrorOfItsOwnConnection) {
  // Stays open while the second log-in is tried, so the two connections exist side by side and
  // their numbers can be compared.
  const HINTERNET first = connect(server_->password());
  ASSERT_NE(first, 0u);
  const int firstNumber = trace_.events().front().connection;
  // Drops the first connection's events, so the counts below cover the refused one alone.
  trace_.clear();
  // Made by adding to the real password, so it cannot happen to be the right one.
  const std::string wrong = server_->password() + "-wrong";
  EXPECT_EQ(connect(wrong), 0u);
  const std::vector<TraceEvent> events = trace_.events();
  ASSERT_EQ(connectionNumbers(events).size(), 1u);
  EXPECT_NE(events.front().connection, firstNumber);
  // The Error closes the trace of the attempt. It carries both the library's code and the server's
  // own words, 530 being the FTP reply for a log-in that was refused.
  ASSERT_EQ(events.back().kind, TraceKind::Error);
  EXPECT_EQ(events.back().error, ERROR_INTERNET_LOGIN_FAILURE);
  EXPECT_TRUE(events.back().text.starts_with("530")) << events.back().text;
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const TraceEvent& e) { return e.kind == TraceKind::Error; }),
            1);
  trace_.expectNowhere(wrong);
  inet_->InternetCloseHandle(first);
}

// Both servers run without TLS, and vsftpd also with each kind of TLS.
INSTANTIATE_TEST_SUITE_P(
    Servers, FtpTraceTest,
    testing::Values(FtpLogInCase{"pyftpdlib", ServerKind::Pyftpdlib, Tls::None},
                    FtpLogInCase{"vsftpd", ServerKind::Vsftpd, Tls::None},
                    FtpLogInCase{"vsftpdExplicitTls", ServerKind::Vsftpd, Tls::Explicit},
                    FtpLogInCase{"vsftpdImplicitTls", ServerKind::Vsftpd, Tls::Implicit}),
    [](const auto& info) { return info.param.name; });

// A download whose connection drops is tried again: the trace tells of the attempt and of
// the new connection it needs.
class RetryTraceTest : public ScriptedServerTest {};

TEST_F(RetryTraceTest, DroppedDownloadShowsTheRetryAndTheReconnect) {
  // Longer than the 300,000 bytes after which the scripted server breaks the transfer. With
  // breaks=1 only the first attempt is cut, and the second can finish.
  const std::string content(400'000, 'r');
  writeFile(serverRoot_ / "big.bin", content);
  start({"break-retr=300000", "breaks=1"});
  TraceLog trace;
  // A trace sink is given when the library object is made, so the fixture's session is closed and
  // object, session and connection are all made anew.
  inet_->InternetCloseHandle(session_);
  EngineTimeouts timeouts = testTimeouts();
  // Has the library use the fixture's clock for its waits between attempts.
  timeouts.retryClock = &clock_;
  inet_ = makeCurlWinInet(timeouts, trace.sink());
  session_ = inet_->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  connection_ =
      inet_->InternetConnectA(session_, server_->serverText(), 0, server_->user(),
                              server_->password(), INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
  ASSERT_NE(connection_, 0u);
  const std::string target = (localFolder_ / "big.bin").string();
  ASSERT_TRUE(inet_->FtpGetFileResumableA(connection_, "/big.bin", target, false, 0,
                                          FTP_TRANSFER_TYPE_BINARY | FTP_FLAG_RESUME,
                                          ListedFile{content.size(), std::nullopt}))
      << inet_->GetLastError();
  EXPECT_EQ(readFile(target), content);
  const auto statuses = trace.texts(TraceKind::Status);
  const auto retry = std::find(statuses.begin(), statuses.end(), "Retry 1 of 3");
  ASSERT_NE(retry, statuses.end()) << ::testing::PrintToString(statuses);
  // The search starts at the retry line and not at the beginning, so it also proves the order:
  // first the retry is announced, then the new connection.
  EXPECT_NE(std::find(retry, statuses.end(), "Reconnecting to " + server_->serverText()),
            statuses.end())
      << ::testing::PrintToString(statuses);
  // The number belongs to the connection the caller opened and not to the socket, so it stays the
  // same across a reconnect.
  EXPECT_EQ(connectionNumbers(trace.events()).size(), 1u);
  trace.expectNowhere(server_->password());
}

// SFTP: no commands of its own words; each request is named, and the log-in is told in status
// lines.
class SftpTraceTest : public SftpTest {
 protected:
  void SetUp() override {
    SftpTest::SetUp();
    if (IsSkipped()) return;
    // The base SetUp made a library object without this log. It is replaced here by one that has
    // the sink, and the session is opened again on the new object.
    inet_->InternetCloseHandle(session_);
    inet_ = makeCurlWinInet(testTimeouts(), trace_.sink());
    session_ = inet_->InternetOpenA("Vantreo test", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    ASSERT_NE(session_, 0u);
    trustServer();
  }
  std::vector<std::string> commands() const { return trace_.texts(TraceKind::CommandSent); }

  TraceLog trace_;
};

TEST_F(SftpTraceTest, PasswordLogInAndRequestsAreNamedWithoutThePassword) {
  writeFile(server_.root() / "a.txt", "sftp bytes");
  server_.handToUser();
  const HINTERNET connection = connectWithPassword();
  ASSERT_NE(connection, 0u) << inet_->GetLastError();
  const auto statuses = trace_.texts(TraceKind::Status);
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], "Connecting to 127.0.0.1:" + std::to_string(server_.port()));
  // A known-hosts line reads names, key type, key. The second word is the type the trace must show
  // before the fingerprint.
  std::istringstream line(server_.knownHostsLine());
  std::string names, keyType;
  line >> names >> keyType;
  EXPECT_EQ(statuses[1], "Host key " + keyType + " " + server_.fingerprint());
  EXPECT_EQ(statuses[2], "Authenticated by password");
  // The log-in is told in status lines alone. A command event appears only with the first request
  // on files.
  EXPECT_TRUE(commands().empty()) << ::testing::PrintToString(commands());

  const std::string root = server_.root().string();
  const fs::path local = folder_ / "a.txt";
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection, root));
  WIN32_FIND_DATA found{};
  const HINTERNET find = inet_->FtpFindFirstFileA(connection, "*", &found, 0, 0);
  ASSERT_NE(find, 0u);
  inet_->InternetCloseHandle(find);
  ASSERT_TRUE(inet_->FtpGetFileA(connection, "a.txt", local.string(), false, 0,
                                 FTP_TRANSFER_TYPE_BINARY, 0));
  ASSERT_TRUE(inet_->FtpPutFileA(connection, local.string(), "b.txt", FTP_TRANSFER_TYPE_BINARY, 0));
  ASSERT_TRUE(inet_->FtpRenameFileA(connection, "b.txt", "c.txt"));
  const auto sent = commands();
  // Five commands for five calls, but not one each: setting the folder sends none, the listing and
  // the Get one each, the Put two, and the rename one.
  ASSERT_EQ(sent.size(), 5u) << ::testing::PrintToString(sent);
  EXPECT_EQ(sent[0], "LIST " + root + "/");
  EXPECT_EQ(sent[1], "GET " + root + "/a.txt");
  // The end of the temporary name is not fixed, so only its start is compared. The rename that
  // follows moves it to b.txt, and its target is checked by the end of the text.
  EXPECT_TRUE(sent[2].starts_with("PUT " + root + "/.vantreo-upload-")) << sent[2];
  EXPECT_TRUE(sent[3].starts_with("rename \"" + root + "/.vantreo-upload-")) << sent[3];
  EXPECT_TRUE(sent[3].ends_with("\"" + root + "/b.txt\"")) << sent[3];
  EXPECT_EQ(sent[4], "rename \"" + root + "/b.txt\" \"" + root + "/c.txt\"");

  // A refusal is an Error of the same connection, with libcurl's account of it.
  EXPECT_FALSE(inet_->FtpRenameFileA(connection, "missing.txt", "d.txt"));
  // Taken again after the failed rename, so that its last event is the refusal.
  const std::vector<TraceEvent> events = trace_.events();
  ASSERT_EQ(events.back().kind, TraceKind::Error);
  EXPECT_NE(events.back().text.find("rename"), std::string::npos) << events.back().text;
  EXPECT_EQ(connectionNumbers(events).size(), 1u);
  trace_.expectNowhere(server_.password());
  inet_->InternetCloseHandle(connection);
}

TEST_F(SftpTraceTest, KeyLogInNamesTheKeyFileButNeverItsPassphrase) {
  const std::string passphrase = "trace-passphrase-42";
  const fs::path key = server_.makeUserKey("traced_key", passphrase);
  files_.privateKeys = {key.string()};
  // Given before the connect, so the log-in does not have to stop first and ask for it.
  ASSERT_TRUE(inet_->InternetSetKeyPassphraseA(session_, key.string(), passphrase));
  // With an empty password only the key can log in, so the status line checked next has to name
  // the key file.
  const HINTERNET connection = connect(server_.user(), "");
  ASSERT_NE(connection, 0u) << inet_->GetLastError();
  EXPECT_TRUE(trace_.hasStatus("Authenticated by key " + key.string()))
      << ::testing::PrintToString(trace_.texts(TraceKind::Status));
  trace_.expectNowhere(passphrase);
  inet_->InternetCloseHandle(connection);
}

}  // namespace
}  // namespace inettest
