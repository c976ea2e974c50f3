// libcurl's behaviour that the FTP library relies on beyond libcurl's documented interface
// (platform/inet/curl_assumptions.h), one test each, against the real libcurl and real servers
// on loopback. A failure here means libcurl changed under the library.
#include <curl/curl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "inet_fixture.h"
#include "platform/inet/curl_assumptions.h"
#include "platform/inet/ftp_transcript.h"
#include "support/tls_certificate.h"

namespace inettest {
namespace {

namespace assumed = inet::curl_assumptions;

bool readableWithin(curl_socket_t socket, int milliseconds) {
  pollfd wait{socket, POLLIN, 0};
  return ::poll(&wait, 1, milliseconds) == 1;
}

// One easy handle on a multi handle, driven as the library drives it, with what passed.
class Client {
 public:
  Client() : easy_(curl_easy_init()), multi_(curl_multi_init()) {}
  ~Client() {
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
  }

  // One request; `options` sets what it asks for beyond the log-in.
  CURLcode run(const std::string& url, const std::function<void(CURL*)>& options) {
    curl_easy_reset(easy_);
    transcript = {};
    setCommonOptions(url);
    options(easy_);
    curl_multi_add_handle(multi_, easy_);
    int running = 1;
    while (curl_multi_perform(multi_, &running) == CURLM_OK && running != 0) {
      if (leftWithNothingToWaitOn()) ++stalledTurns;
      curl_multi_poll(multi_, nullptr, 0, assumed::kLongestWaitMs, nullptr);
    }
    CURLcode result = CURLE_OK;
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    curl_multi_remove_handle(multi_, easy_);
    return result;
  }
  CURL* easy() const { return easy_; }

  inet::Transcript transcript;
  std::vector<std::string> received;  // every reply line, in order
  curl_socket_t control = CURL_SOCKET_BAD;
  std::string unread;  // what libcurl left on a control connection it closed
  int stalledTurns = 0;
  std::function<void(const std::string& command)> onCommand;
  std::string upload;  // sent by an upload request

 private:
  void setCommonOptions(const std::string& url) {
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, 10L);
    curl_easy_setopt(easy_, CURLOPT_VERBOSE, 1L);
    setCallback(CURLOPT_DEBUGFUNCTION, CURLOPT_DEBUGDATA, &Client::onDebug);
    setCallback(CURLOPT_HEADERFUNCTION, CURLOPT_HEADERDATA, &Client::onHeader);
    setCallback(CURLOPT_WRITEFUNCTION, CURLOPT_WRITEDATA, &Client::onWrite);
    setCallback(CURLOPT_READFUNCTION, CURLOPT_READDATA, &Client::onRead);
    setCallback(CURLOPT_OPENSOCKETFUNCTION, CURLOPT_OPENSOCKETDATA, &Client::onOpenSocket);
    setCallback(CURLOPT_CLOSESOCKETFUNCTION, CURLOPT_CLOSESOCKETDATA, &Client::onCloseSocket);
  }
  // Every callback gets this client as its data.
  template <typename Callback>
  void setCallback(CURLoption function, CURLoption data, Callback callback) {
    curl_easy_setopt(easy_, function, callback);
    curl_easy_setopt(easy_, data, this);
  }
  // curl_easy_perform's loop waits for a socket or a timer, a second at the most: with neither
  // soon, it waits that whole second.
  bool leftWithNothingToWaitOn() const {
    fd_set read, write, error;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_ZERO(&error);
    int highest = -1;
    long timer = 0;
    curl_multi_fdset(multi_, &read, &write, &error, &highest);
    curl_multi_timeout(multi_, &timer);
    return highest == -1 && (timer < 0 || timer >= 1000);
  }
  static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
    auto* client = static_cast<Client*>(self);
    if (type != assumed::kCommandBytes) return 0;
    for (const std::string& command :
         client->transcript.commandBytesSent(std::string_view(data, size))) {
      if (client->onCommand) client->onCommand(command);
    }
    return 0;
  }
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<Client*>(self);
    client->transcript.replyLine(std::string_view(data, size * count));
    client->received.emplace_back(data, size * count);
    return size * count;
  }
  static std::size_t onWrite(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
  }
  static std::size_t onRead(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<Client*>(self);
    const std::size_t taken = std::min(size * count, client->upload.size());
    std::copy_n(client->upload.data(), taken, data);
    client->upload.erase(0, taken);
    return taken;
  }
  static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address) {
    auto* client = static_cast<Client*>(self);
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (purpose == assumed::kControlSocketPurpose && client->control == CURL_SOCKET_BAD) {
      client->control = fd;
    }
    return fd < 0 ? CURL_SOCKET_BAD : fd;
  }
  static int onCloseSocket(void* self, curl_socket_t socket) {
    auto* client = static_cast<Client*>(self);
    if (socket == client->control) {
      client->control = CURL_SOCKET_BAD;
      client->unread += assumed::unreadBytes(socket, 64 * 1024);
    }
    return ::close(socket);
  }

  CURL* easy_;
  CURLM* multi_;
};

class CurlAssumptions : public testing::Test {
 protected:
  void SetUp() override {
    serverRoot_ = makeTemporaryFolder("served");
    writeFile(serverRoot_ / "f.txt", "five\n");
  }
  void TearDown() override {
    client_.reset();  // says goodbye while the server still runs
    server_.reset();
    removeFolder(serverRoot_);
    removeFolder(certificateFolder_);
  }
  void start(ServerKind kind, const testsupport::ServerOptions& options = {}) {
    std::string whyNot;
    server_ = testsupport::FtpServer::start(kind, serverRoot_, options, &whyNot);
    if (!server_) GTEST_SKIP() << whyNot;
    client_ = std::make_unique<Client>();
  }
  std::string url(const std::string& path) const {
    return "ftp://" + server_->serverText() + "/" + path;
  }
  // A log-in and nothing else, with `quote` after it.
  CURLcode logIn(std::vector<std::string> quote = {}) {
    curl_slist* commands = nullptr;
    for (const std::string& command : quote)
      commands = curl_slist_append(commands, command.c_str());
    const CURLcode result = client_->run(url(""), [&](CURL* easy) {
      setLogin(easy);
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
      curl_easy_setopt(easy, CURLOPT_QUOTE, commands);
    });
    curl_slist_free_all(commands);
    return result;
  }
  void setLogin(CURL* easy) const {
    curl_easy_setopt(easy, CURLOPT_USERNAME, server_->user().c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, server_->password().c_str());
  }
  int replyCodeTo(const std::string& command) const {
    const inet::Reply* reply = client_->transcript.replyTo(command);
    return reply != nullptr ? reply->code : 0;
  }

  fs::path serverRoot_;
  fs::path certificateFolder_;
  std::unique_ptr<testsupport::FtpServer> server_;
  std::unique_ptr<Client> client_;
};

// kCommandBytes: each command arrives in the verbose channel before its reply, so the
// transcript pairs every reply with the command that asked for it.
TEST_F(CurlAssumptions, TheVerboseChannelGivesEachCommandBeforeItsReply) {
  start(ServerKind::Pyftpdlib);
  ASSERT_EQ(logIn({"NOOP"}), CURLE_OK) << server_->log();
  const auto& exchanges = client_->transcript.exchanges();
  ASSERT_FALSE(exchanges.empty());
  EXPECT_EQ(exchanges.front().command, "");  // the greeting
  EXPECT_EQ(exchanges.front().reply.code, 220);
  EXPECT_EQ(replyCodeTo("USER " + server_->user()), 331);
  EXPECT_EQ(replyCodeTo("PASS " + server_->password()), 230);
  EXPECT_EQ(replyCodeTo("PWD"), 257);
  EXPECT_EQ(replyCodeTo("NOOP"), 200);
  EXPECT_EQ(client_->transcript.lastReply()->code, 200);
}

// unreadBytes: the 552 of a refused upload is still on the control connection when libcurl
// closes it, never given to the header callback.
TEST_F(CurlAssumptions, ARefusedUploadLeavesItsReplyUnreadOnTheClosedControlConnection) {
  testsupport::ServerOptions options;
  options.faults = {"stor-552"};
  start(ServerKind::Scripted, options);
  client_->upload = std::string(16 << 20, 'b');
  const CURLcode result = client_->run(url("big.bin"), [&](CURL* easy) {
    setLogin(easy);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  });
  EXPECT_NE(result, CURLE_OK);
  EXPECT_EQ(client_->control, CURL_SOCKET_BAD) << "libcurl kept the control connection";
  EXPECT_TRUE(client_->unread.starts_with("552 Exceeded storage allocation")) << client_->unread;
  EXPECT_TRUE(std::none_of(client_->received.begin(), client_->received.end(),
                           [](const std::string& line) { return line.starts_with("552"); }));
}

// reconnectComing: an idle control connection is reused while it is quiet, and replaced by a
// new log-in (a new greeting) once it turned readable.
TEST_F(CurlAssumptions, AReadableIdleControlConnectionIsReplacedByANewLogIn) {
  start(ServerKind::Pyftpdlib);
  ASSERT_EQ(logIn(), CURLE_OK) << server_->log();
  ASSERT_NE(client_->control, CURL_SOCKET_BAD);
  EXPECT_FALSE(assumed::reconnectComing(client_->control));
  ASSERT_EQ(logIn({"NOOP"}), CURLE_OK);
  EXPECT_FALSE(client_->transcript.sawGreeting()) << "the quiet connection was not reused";
  server_->restart();  // the old connection ends
  ASSERT_TRUE(readableWithin(client_->control, 10'000));
  EXPECT_TRUE(assumed::reconnectComing(client_->control));
  ASSERT_EQ(logIn({"NOOP"}), CURLE_OK) << server_->log();
  EXPECT_TRUE(client_->transcript.sawGreeting()) << "the readable connection was reused";
  EXPECT_EQ(replyCodeTo("NOOP"), 200);
}

// reconnectComing and endConnection: an idle control connection with a goodbye waiting (as
// vsftpd's "421 Timeout." after its idle time-out) is readable too, yet libcurl reuses it, and
// the goodbye ends the next request; once ended here, it is replaced by a new log-in.
TEST_F(CurlAssumptions, AnIdleConnectionWithAGoodbyeWaitingIsReusedUntilEnded) {
  testsupport::ServerOptions options;
  options.faults = {"idle-421"};
  start(ServerKind::Scripted, options);
  ASSERT_EQ(logIn(), CURLE_OK) << server_->log();
  ASSERT_TRUE(readableWithin(client_->control, 10'000));
  EXPECT_TRUE(assumed::reconnectComing(client_->control));
  EXPECT_NE(logIn({"NOOP"}), CURLE_OK);
  EXPECT_FALSE(client_->transcript.sawGreeting()) << "libcurl replaced it by itself";
  EXPECT_EQ(replyCodeTo("NOOP"), 421);
  ASSERT_EQ(logIn(), CURLE_OK) << server_->log();
  ASSERT_TRUE(readableWithin(client_->control, 10'000));
  assumed::endConnection(client_->control);
  ASSERT_EQ(logIn({"NOOP"}), CURLE_OK) << server_->log();
  EXPECT_TRUE(client_->transcript.sawGreeting()) << "the ended connection was reused";
  EXPECT_EQ(replyCodeTo("NOOP"), 200);
}

// kLongestWaitMs: an EPSV reply that is there when libcurl looks for it leaves libcurl with no
// socket and no timer due within a second, where curl_easy_perform would sleep that second; the
// short wait of the loop carries the download on.
TEST_F(CurlAssumptions, AnEpsvReplyReadAtOnceLeavesLibcurlNothingToWaitOn) {
  start(ServerKind::Pyftpdlib);
  ASSERT_EQ(logIn(), CURLE_OK) << server_->log();
  // The reply is made to be there: the command's own callback waits for it.
  client_->onCommand = [this](const std::string& command) {
    if (command == "EPSV") readableWithin(client_->control, 10'000);
  };
  const CURLcode result = client_->run(url("f.txt"), [&](CURL* easy) { setLogin(easy); });
  EXPECT_EQ(result, CURLE_OK) << server_->log();
  EXPECT_EQ(replyCodeTo("RETR f.txt"), 226);
  EXPECT_GE(client_->stalledTurns, 1);
}

// kNoServersKey: a pin no key matches ends the TLS handshake before USER, and the server's
// chain is there all the same.
TEST_F(CurlAssumptions, APinNoKeyMatchesEndsBeforeTheLogInWithTheChain) {
  certificateFolder_ = makeTemporaryFolder("certificate");
  const auto files = testsupport::makeSelfSignedCertificate(certificateFolder_, "server");
  testsupport::ServerOptions options;
  options.tlsCertificate = files.certificate;
  options.tlsKey = files.key;
  start(ServerKind::Pyftpdlib, options);
  std::vector<std::string> sent;
  client_->onCommand = [&](const std::string& command) { sent.push_back(command); };
  const CURLcode result = client_->run(url(""), [&](CURL* easy) {
    setLogin(easy);
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, assumed::kNoServersKey);
  });
  EXPECT_EQ(result, CURLE_SSL_PINNEDPUBKEYNOTMATCH);
  EXPECT_EQ(sent, std::vector<std::string>{"AUTH TLS"});
  curl_certinfo* chain = nullptr;
  curl_easy_getinfo(client_->easy(), CURLINFO_CERTINFO, &chain);
  ASSERT_NE(chain, nullptr);
  ASSERT_GE(chain->num_of_certs, 1);
  bool hasPem = false;
  for (const curl_slist* field = chain->certinfo[0]; field != nullptr; field = field->next) {
    hasPem = hasPem || std::string_view(field->data).starts_with("Cert:-----BEGIN CERTIFICATE");
  }
  EXPECT_TRUE(hasPem);
}

}  // namespace
}  // namespace inettest
