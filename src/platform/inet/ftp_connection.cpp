// The libcurl side of an FTP connection: options, one request at a time, log-in, CWD.
#include "platform/inet/ftp_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/inet/curl_assumptions.h"
#include "platform/inet/curl_run.h"
#include "platform/inet/input_check.h"
#include "platform/inet/server_path.h"

namespace inet {

namespace {

// A download is written in large pieces. An upload reads each piece from the file and sends it
// at once: a piece the size of libcurl's default stays in the core's cache between the two,
// where a large one is fetched from memory twice.
constexpr long kDownloadBufferBytes = 1L << 20;
constexpr long kUploadBufferBytes = 64L << 10;
constexpr long kGoodbyeSeconds = 2;
// The most a cancelled call spends on taking its leftovers away (a reconnect, a log-in, a
// DELE): a frozen server keeps the user waiting no longer than this after Cancel.
constexpr long kCleanupSeconds = 3;
// What the library keeps of the replies libcurl left unread on a closed control connection.
constexpr std::size_t kMostUnreadBytes = 64 * 1024;
constexpr long kMostQuietSeconds = 118;

// "/a//b/" -> "/a/b". An absolute path without "." or ".." names its directory as well as the
// server's PWD would, so none is asked for.
std::optional<std::string> plainAbsolutePath(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  std::string plain;
  while (!path.empty()) {
    path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
    const std::string_view segment = path.substr(0, path.find('/'));
    if (segment == "." || segment == "..") return std::nullopt;
    if (!segment.empty()) plain.append("/").append(segment);
    path.remove_prefix(segment.size());
  }
  return plain.empty() ? std::string("/") : plain;
}

}  // namespace

FtpConnection::FtpConnection(ConnectionSettings settings)
    : api_(curlApi()),
      curl_(api_ != nullptr ? api_->easy_init() : nullptr),
      multi_(api_ != nullptr ? api_->multi_init() : nullptr),
      settings_(std::move(settings)),
      tracer_(std::move(settings_.trace)),
      listedSizes_(settings_.listedSizes ? settings_.listedSizes
                                         : std::make_shared<SharedListedSizes>()) {}

FtpConnection::~FtpConnection() {
  // The multi handle's cleanup sends QUIT with the timeouts of the easy handle added to it
  // last: a short wait for the reply keeps a frozen server from holding the program after its
  // window is gone.
  if (curl_ != nullptr && multi_ != nullptr) {
    api_->easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, kGoodbyeSeconds);
    if (api_->multi_add_handle(multi_, curl_) == CURLM_OK) api_->multi_remove_handle(multi_, curl_);
  }
  if (curl_ != nullptr) api_->easy_cleanup(curl_);
  if (multi_ != nullptr) api_->multi_cleanup(multi_);
}

CURLcode FtpConnection::runTransfer() {
  return runOnMulti(*api_, multi_, curl_);
}

// No exception may cross libcurl's C frames: one that comes (memory ran out) ends the
// operation through the callback's own failure value and is reported after it.
template <typename Result, typename Body>
Result FtpConnection::guarded(void* self, Result failed, Body body) {
  auto* connection = static_cast<FtpConnection*>(self);
  try {
    return body(*connection);
  } catch (...) {
    connection->callbackFailed_ = true;
    return failed;
  }
}

std::size_t FtpConnection::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
  return guarded(self, std::size_t{0}, [&](FtpConnection& connection) {
    connection.takeReplyLine(std::string_view(data, size * count));
    return size * count;
  });
}

// Every block of data passes here too: it costs one comparison of its type.
int FtpConnection::onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
  if (type == curl_assumptions::kTlsText) {
    return guarded(self, 0, [&](FtpConnection& connection) {
      if (connection.tracer_.on()) connection.noteTlsText(std::string_view(data, size));
      return 0;
    });
  }
  if (type != curl_assumptions::kCommandBytes) return 0;
  return guarded(self, 0, [&](FtpConnection& connection) {
    const auto commands = connection.transcript_.commandBytesSent(std::string_view(data, size));
    for (const std::string& command : commands) connection.tracer_.commandSent(command);
    return 0;
  });
}

// A reply goes to the trace once its last line came.
void FtpConnection::takeReplyLine(std::string_view line) {
  const std::size_t before = transcript_.exchanges().size();
  transcript_.replyLine(line);
  if (transcript_.exchanges().size() != before) {
    tracer_.replyReceived(transcript_.exchanges().back().reply.text);
  }
}

std::size_t FtpConnection::onWrite(char* data, std::size_t size, std::size_t count, void* self) {
  return guarded(self, std::size_t{0}, [&](FtpConnection& connection) {
    const Request* request = connection.active_;
    const bool taken = request->onData && request->onData(std::string_view(data, size * count));
    return taken ? size * count : 0;
  });
}

std::size_t FtpConnection::onRead(char* data, std::size_t size, std::size_t count, void* self) {
  return guarded(self, std::size_t{CURL_READFUNC_ABORT}, [&](FtpConnection& connection) {
    const auto got = connection.active_->source->read(data, size * count);
    return got ? *got : std::size_t{CURL_READFUNC_ABORT};
  });
}

// A new control connection must ask for the TLS a new connection to this server needs. One
// that libcurl begins unforeseen (say, for an idle connection it took as too old), at the level
// of the connection it replaces, is stopped here, before anything is sent: a server once seen
// with TLS is never asked in clear.
curl_socket_t FtpConnection::onOpenSocket(void* self, curlsocktype purpose,
                                          curl_sockaddr* address) {
  auto* connection = static_cast<FtpConnection*>(self);
  const bool control = purpose == curl_assumptions::kControlSocketPurpose &&
                       connection->controlSocket_ == CURL_SOCKET_BAD;
  if (control && connection->requestLevel_ != connection->newConnectionLevel()) {
    connection->unforeseenConnectionStopped_ = true;
    return CURL_SOCKET_BAD;
  }
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  if (control) {
    connection->controlSocket_ = fd;
    connection->tlsTraced_ = false;
    try {
      connection->tracer_.connecting(connection->settings_.address.urlAuthority(),
                                     connection->loggedIn_);
    } catch (...) {
      // No exception may cross libcurl's C frames; the trace goes without this line.
    }
  }
  return fd;
}

// A reply that libcurl left unread when it gave up the control connection, such as a 552 in the
// middle of an upload, is what was left on it (curl_assumptions::unreadBytes).
int FtpConnection::onCloseSocket(void* self, curl_socket_t socket) {
  auto* connection = static_cast<FtpConnection*>(self);
  if (socket == connection->controlSocket_) {
    connection->controlSocket_ = CURL_SOCKET_BAD;
    connection->keepUnreadReplies(socket);
  }
  return ::close(socket);
}

void FtpConnection::keepUnreadReplies(curl_socket_t socket) {
  if (unreadReplies_.size() >= kMostUnreadBytes) return;
  unreadReplies_ += curl_assumptions::unreadBytes(socket, kMostUnreadBytes - unreadReplies_.size());
}

void FtpConnection::applyConnectionOptions() {
  const EngineTimeouts& timeouts = settings_.timeouts;
  api_->easy_setopt(curl_, CURLOPT_PROTOCOLS_STR,
                    settings_.tls.mode == TlsSettings::Mode::Implicit ? "ftps" : "ftp");
  api_->easy_setopt(curl_, CURLOPT_USERNAME, settings_.user.c_str());
  api_->easy_setopt(curl_, CURLOPT_PASSWORD, settings_.password.c_str());
  // NOCWD: in the other modes libcurl keeps its own idea of the directory and later lists
  // or stores in the wrong one.
  api_->easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  api_->easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  api_->easy_setopt(curl_, CURLOPT_TCP_KEEPALIVE, 1L);
  // A connection quiet for longer may have been dropped silently on the way (a router's table
  // of connections): libcurl makes a new one instead. Its own default, made sure of.
  api_->easy_setopt(curl_, CURLOPT_MAXAGE_CONN, kMostQuietSeconds);
  api_->easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, timeouts.connectSeconds);
  api_->easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeouts.responseSeconds);
  api_->easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api_->easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, timeouts.lowSpeedSeconds);
  api_->easy_setopt(curl_, CURLOPT_BUFFERSIZE, kDownloadBufferBytes);
  api_->easy_setopt(curl_, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
  api_->easy_setopt(curl_, CURLOPT_FTP_USE_EPSV, 1L);  // EPSV, falling back to PASV
  if (settings_.dataConnection == DataConnection::Active) {
    api_->easy_setopt(curl_, CURLOPT_FTPPORT, "-");
  }
  applyProxyOptions(curl_);
  applyTlsOptions(curl_, requestLevel_);
  // The chain is kept only for the trace: libcurl reads it out at every handshake.
  if (tracer_.on() && requestLevel_ != TlsLevel::None)
    api_->easy_setopt(curl_, CURLOPT_CERTINFO, 1L);
  api_->easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
  api_->easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &FtpConnection::onDebug);
  api_->easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
  api_->easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &FtpConnection::onHeader);
  api_->easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  api_->easy_setopt(curl_, CURLOPT_OPENSOCKETFUNCTION, &FtpConnection::onOpenSocket);
  api_->easy_setopt(curl_, CURLOPT_OPENSOCKETDATA, this);
  api_->easy_setopt(curl_, CURLOPT_CLOSESOCKETFUNCTION, &FtpConnection::onCloseSocket);
  api_->easy_setopt(curl_, CURLOPT_CLOSESOCKETDATA, this);
}

void FtpConnection::applyRequestOptions(const Request& request, bool renewsUtf8) {
  const std::string url = serverUrl() + request.path;
  api_->easy_setopt(curl_, CURLOPT_URL, url.c_str());  // libcurl copies strings
  api_->easy_setopt(curl_, CURLOPT_NOBODY, request.noBody ? 1L : 0L);
  api_->easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &FtpConnection::onWrite);
  api_->easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  // The engine checks a download's size itself (retrieve), fewer bytes and more alike.
  api_->easy_setopt(curl_, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  if (request.type == TransferType::Ascii) api_->easy_setopt(curl_, CURLOPT_TRANSFERTEXT, 1L);
  if (request.append) api_->easy_setopt(curl_, CURLOPT_APPEND, 1L);
  if (request.customRequest != nullptr) {
    api_->easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, request.customRequest);
  }
  if (renewsUtf8) quoteList_ = api_->slist_append(quoteList_, "*OPTS UTF8 ON");
  quoteList_ = appendCommands(*api_, quoteList_, request.quote);
  prequoteList_ = appendCommands(*api_, prequoteList_, request.prequote);
  postquoteList_ = appendCommands(*api_, postquoteList_, request.postquote);
  api_->easy_setopt(curl_, CURLOPT_QUOTE, quoteList_);
  api_->easy_setopt(curl_, CURLOPT_PREQUOTE, prequoteList_);
  api_->easy_setopt(curl_, CURLOPT_POSTQUOTE, postquoteList_);
  if (request.source != nullptr) {
    applyUpload(*api_, curl_, &FtpConnection::onRead, this, request.source->wireSize());
  }
}

Outcome FtpConnection::lastReplyOutcome() const {
  const Reply* last = transcript_.lastReply();
  return Outcome::success(last != nullptr ? last->text : std::string());
}

void FtpConnection::takeUnreadReplies() {
  std::string_view rest = unreadReplies_;
  std::size_t end;
  while ((end = rest.find('\n')) != std::string_view::npos) {
    takeReplyLine(rest.substr(0, end + 1));
    rest.remove_prefix(end + 1);
  }
}

// A request that met a control connection libcurl began unforeseen, and was stopped before
// anything went out (onOpenSocket), runs once more: the new connection is foreseen now.
Outcome FtpConnection::perform(const Request& request, Stage stage) {
  Outcome outcome = performOnce(request, stage);
  if (std::exchange(unforeseenConnectionStopped_, false)) outcome = performOnce(request, stage);
  return outcome;
}

Outcome FtpConnection::performOnce(const Request& request, Stage stage) {
  if (api_ == nullptr) return Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR, kCurlMissingText);
  if (curl_ == nullptr || multi_ == nullptr) return Outcome::failure(ERROR_NOT_ENOUGH_MEMORY);
  CallMonitor* monitor = threadMonitor();
  const bool cancelled = monitor != nullptr && monitor->cancelled;
  if (cancelled && !request.cleansUp) return Outcome::failure(ERROR_INTERNET_OPERATION_CANCELLED);
  const bool reconnects = reconnectExpected();
  if (reconnects) {
    endIdleConnection();
    serverDirectory_.clear();
    utf8NeedsRenewal_ = features_.utf8;
  }
  requestLevel_ = reconnects ? newConnectionLevel() : liveLevel_;
  const bool renewsUtf8 = utf8NeedsRenewal_;
  api_->easy_reset(curl_);  // keeps the live control connection
  transcript_.clear();
  if (stage == Stage::LogIn && !api_->versionNote.empty()) transcript_.note(api_->versionNote);
  applyConnectionOptions();
  applyRequestOptions(request, renewsUtf8);
  applyMonitor(*api_, curl_, monitor, cancelled, kCleanupSeconds);
  if (request.mostSeconds > 0) api_->easy_setopt(curl_, CURLOPT_TIMEOUT, request.mostSeconds);
  active_ = &request;
  const CURLcode result = runTransfer();
  active_ = nullptr;
  if (std::exchange(certificatePending_, false)) traceCertificate();
  lastUsed_ = std::chrono::steady_clock::now();
  for (curl_slist** list : {&quoteList_, &prequoteList_, &postquoteList_}) {
    api_->slist_free_all(*list);
    *list = nullptr;
  }
  if (transcript_.sawGreeting()) liveLevel_ = requestLevel_;
  if (renewsUtf8 && !unforeseenConnectionStopped_) utf8NeedsRenewal_ = false;
  if (transcript_.sawGreeting() && !renewsUtf8 && stage == Stage::Operation) {
    utf8NeedsRenewal_ = features_.utf8;
  }
  return outcomeOf(result, stage);
}

Outcome FtpConnection::outcomeOf(CURLcode result, Stage stage) {
  if (result != CURLE_OK) takeUnreadReplies();
  unreadReplies_.clear();
  followServerDirectory();
  Outcome outcome = lastReplyOutcome();
  if (result != CURLE_OK) {
    const Reply* last = transcript_.lastReply();
    outcome.error = errorForCurl(result, last != nullptr ? last->code : 0, stage);
  }
  if (std::exchange(callbackFailed_, false)) outcome.error = ERROR_NOT_ENOUGH_MEMORY;
  return outcome;
}

// libcurl replaces an idle control connection that reached its end, but reuses one with a
// goodbye waiting (vsftpd's "421 Timeout." after its idle time-out), and the next command
// fails with that reply (curl_assumptions::reconnectComing). Ended here, it is replaced.
void FtpConnection::endIdleConnection() {
  if (controlSocket_ != CURL_SOCKET_BAD) curl_assumptions::endConnection(controlSocket_);
}

Outcome FtpConnection::keepAlive(std::chrono::milliseconds quiet) {
  if (reconnectExpected()) return Outcome::failure(ERROR_INTERNET_CONNECTION_ABORTED);
  if (std::chrono::steady_clock::now() - lastUsed_ < quiet) return Outcome::success();
  Request request;
  request.quote = {"*NOOP"};  // the star: a server that refuses NOOP keeps the connection
  request.mostSeconds = kKeepAliveSeconds;
  return perform(request, Stage::Operation);
}

Outcome FtpConnection::logIn() {
  Request request;
  request.quote = {"*FEAT"};  // the star: a server without FEAT is no failure
  Outcome outcome = perform(request, Stage::LogIn);
  if (!outcome.ok()) return outcome;
  tlsSeen_ = tlsSeenAtLogIn(settings_.tls.mode, transcript_);
  const auto& exchanges = transcript_.exchanges();
  const auto loggedIn = std::find_if(exchanges.begin(), exchanges.end(),
                                     [](const Exchange& e) { return e.reply.code == 230; });
  if (loggedIn != exchanges.end()) outcome.reply = loggedIn->reply.text;
  char* entryPath = nullptr;
  api_->easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &entryPath);
  directory_ = entryPath != nullptr && *entryPath != '\0' ? entryPath : "/";
  if (!isSafeText(directory_)) {
    const Reply* pwd = transcript_.replyTo("PWD");
    return Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR, pwd != nullptr ? pwd->text : "");
  }
  loginDirectory_ = serverDirectory_ = directory_;
  loggedIn_ = true;
  const Reply* feat = transcript_.replyTo("FEAT");
  features_ = feat != nullptr ? featuresFromReply(*feat) : ServerFeatures{};
  // OPTS UTF8 ON goes ahead of the first operation: no round trip of its own.
  utf8NeedsRenewal_ = features_.utf8;
  return outcome;
}

std::string FtpConnection::pathInDirectory(const std::string& name) const {
  return joinPath(directory_.empty() ? "/" : directory_, name);
}

// The server's directory as its replies tell it: the login directory after a (re)connect,
// then each CWD it took, and PWD.
void FtpConnection::followServerDirectory() {
  for (const Exchange& exchange : transcript_.exchanges()) {
    const Reply& reply = exchange.reply;
    if (exchange.command.empty() && reply.code == 220) {
      serverDirectory_ = loginDirectory_;
    } else if (exchange.command.starts_with("CWD ") && reply.code / 100 == 2) {
      const std::string_view to = std::string_view(exchange.command).substr(4);
      serverDirectory_ = to.starts_with('/') ? std::string(to) : std::string();
    } else if (exchange.command == "PWD") {
      const auto reported = directoryFromPwdReply(reply);
      serverDirectory_ = reported && isSafeText(*reported) ? *reported : std::string();
    }
  }
}

// A connection quiet for nearly as long as libcurl keeps one is ended here, a moment before
// libcurl would end it: a new connection is then foreseen, with the TLS it needs.
bool FtpConnection::reconnectExpected() const {
  const bool aged =
      std::chrono::steady_clock::now() - lastUsed_ >= std::chrono::seconds(kMostQuietSeconds - 1);
  return controlSocket_ == CURL_SOCKET_BAD || aged ||
         curl_assumptions::reconnectComing(controlSocket_);
}

Outcome FtpConnection::tryChangeDirectory(const std::string& directory, bool askPwd) {
  Request request;
  // A relative change goes from our directory, wherever the server's is.
  if (!directory.starts_with('/')) request.quote = cwdBeforeList();
  // The star keeps the connection when the server refuses; without it libcurl drops it.
  request.quote.push_back("*CWD " + directory);
  if (askPwd) request.quote.push_back("PWD");
  Outcome outcome = perform(std::move(request), Stage::Operation);
  if (!outcome.ok()) return outcome;
  const Reply* cwd = transcript_.replyTo("CWD " + directory);
  if (cwd == nullptr || cwd->code / 100 != 2) {
    return Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR,
                            cwd != nullptr ? cwd->text : outcome.reply);
  }
  const Reply* pwd = askPwd ? transcript_.replyTo("PWD") : nullptr;
  const auto reported = pwd != nullptr ? directoryFromPwdReply(*pwd) : std::nullopt;
  // The directory goes into every later command: a server that put a line end into it would
  // make its text our commands.
  if (reported && !isSafeText(*reported)) {
    return Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR, pwd->text);
  }
  directory_ = reported                     ? *reported
               : directory.starts_with('/') ? directory
                                            : pathInDirectory(directory);
  return Outcome::success(cwd->text);
}

Outcome FtpConnection::changeDirectory(const std::string& directory) {
  // Everything names the remembered directory in full, so being there costs no command.
  if (const auto plain = plainAbsolutePath(directory)) {
    if (*plain == directory_) return Outcome::success(std::string());
    return tryChangeDirectory(*plain, false);
  }
  const std::string before = directory_;
  Outcome outcome = tryChangeDirectory(directory, true);
  // libcurl reconnected unforeseen, so a relative change went from the login directory: redo
  // it from the remembered one (the server's directory, now known to differ, is left first).
  const bool exchanged = outcome.ok() || outcome.error == ERROR_INTERNET_EXTENDED_ERROR;
  if (exchanged && transcript_.sawGreeting() && !directory.starts_with('/')) {
    directory_ = before;
    outcome = tryChangeDirectory(directory, true);
  }
  return outcome;
}

}  // namespace inet
