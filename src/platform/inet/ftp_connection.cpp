// The libcurl side of an FTP connection: options, one request at a time, log-in, CWD.
#include "platform/inet/ftp_connection.h"

#include <algorithm>
#include <utility>

namespace inet {

namespace {

// Measured fastest here for loopback and LAN transfers. An upload reads each piece from the
// file and sends it at once: a piece that stays in the core's cache (libcurl's default size)
// is sent about a sixth faster than one of 2 MiB, which is copied from memory twice.
constexpr long kDownloadBufferBytes = 1L << 20;
constexpr long kUploadBufferBytes = 64L << 10;

std::string shownCommand(const std::string& command) {
  return command.rfind("PASS ", 0) == 0 ? std::string("PASS ****") : command;
}

}  // namespace

FtpConnection::FtpConnection(ConnectionSettings settings)
    : api_(curlApi()),
      curl_(api_ != nullptr ? api_->easy_init() : nullptr),
      settings_(std::move(settings)) {}

FtpConnection::~FtpConnection() {
  // Cleanup sends QUIT; the response timeout bounds the wait on a frozen server.
  if (curl_ != nullptr) api_->easy_cleanup(curl_);
}

std::size_t FtpConnection::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
  static_cast<FtpConnection*>(self)->transcript_.replyLine(std::string_view(data, size * count));
  return size * count;
}

int FtpConnection::onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
  if (type != CURLINFO_HEADER_OUT) return 0;
  auto* connection = static_cast<FtpConnection*>(self);
  const auto commands = connection->transcript_.commandBytesSent(std::string_view(data, size));
  if (connection->settings_.observer) {
    for (const std::string& command : commands)
      connection->settings_.observer(shownCommand(command));
  }
  return 0;
}

std::size_t FtpConnection::onWrite(char* data, std::size_t size, std::size_t count, void* self) {
  const Request* request = static_cast<FtpConnection*>(self)->active_;
  const bool taken = request->onData && request->onData(std::string_view(data, size * count));
  return taken ? size * count : 0;
}

std::size_t FtpConnection::onRead(char* data, std::size_t size, std::size_t count, void* self) {
  const Request* request = static_cast<FtpConnection*>(self)->active_;
  const auto got = request->source->read(data, size * count);
  return got ? *got : CURL_READFUNC_ABORT;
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
  applyTlsOptions(curl_);
  api_->easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
  api_->easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &FtpConnection::onDebug);
  api_->easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
  api_->easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &FtpConnection::onHeader);
  api_->easy_setopt(curl_, CURLOPT_HEADERDATA, this);
}

void FtpConnection::applyRequestOptions(const Request& request) {
  const std::string url = serverUrl() + request.path;
  api_->easy_setopt(curl_, CURLOPT_URL, url.c_str());  // libcurl copies strings
  api_->easy_setopt(curl_, CURLOPT_NOBODY, request.noBody ? 1L : 0L);
  api_->easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &FtpConnection::onWrite);
  api_->easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  // Without it libcurl asks SIZE before every RETR: one round trip more per download.
  api_->easy_setopt(curl_, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  if (request.type == TransferType::Ascii) api_->easy_setopt(curl_, CURLOPT_TRANSFERTEXT, 1L);
  if (request.customRequest != nullptr) {
    api_->easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, request.customRequest);
  }
  for (const std::string& command : request.quote) {
    quoteList_ = api_->slist_append(quoteList_, command.c_str());
  }
  api_->easy_setopt(curl_, CURLOPT_QUOTE, quoteList_);
  if (request.source != nullptr) {
    api_->easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    api_->easy_setopt(curl_, CURLOPT_READFUNCTION, &FtpConnection::onRead);
    api_->easy_setopt(curl_, CURLOPT_READDATA, this);
    const auto size = request.source->wireSize();
    api_->easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE,
                      size ? static_cast<curl_off_t>(*size) : static_cast<curl_off_t>(-1));
  }
}

Outcome FtpConnection::lastReplyOutcome() const {
  const Reply* last = transcript_.lastReply();
  return Outcome::success(last != nullptr ? last->text : std::string());
}

Outcome FtpConnection::perform(Request request, Stage stage) {
  if (api_ == nullptr) return Outcome::failure(ERROR_INTERNET_INTERNAL_ERROR);
  if (curl_ == nullptr) return Outcome::failure(ERROR_NOT_ENOUGH_MEMORY);
  const bool renewsUtf8 = utf8NeedsRenewal_;
  if (renewsUtf8) request.quote.insert(request.quote.begin(), "*OPTS UTF8 ON");
  api_->easy_reset(curl_);  // keeps the live control connection
  transcript_.clear();
  applyConnectionOptions();
  applyRequestOptions(request);
  active_ = &request;
  const CURLcode result = api_->easy_perform(curl_);
  active_ = nullptr;
  api_->slist_free_all(quoteList_);
  quoteList_ = nullptr;
  if (renewsUtf8) utf8NeedsRenewal_ = false;
  if (transcript_.sawGreeting() && !renewsUtf8 && stage == Stage::Operation) {
    utf8NeedsRenewal_ = features_.utf8;
  }
  Outcome outcome = lastReplyOutcome();
  if (result != CURLE_OK) {
    const Reply* last = transcript_.lastReply();
    outcome.error = errorForCurl(result, last != nullptr ? last->code : 0, stage);
  }
  return outcome;
}

Outcome FtpConnection::logIn() {
  Request request;
  request.quote = {"*FEAT"};  // the star: a server without FEAT is no failure
  Outcome outcome = perform(request, Stage::LogIn);
  if (outcome.error == ERROR_INTERNET_TLS_NOT_OFFERED &&
      settings_.tls.mode == TlsSettings::Mode::Offered) {
    tlsInUse_ = false;  // nothing but AUTH was sent; a new connection goes on in clear
    outcome = perform(std::move(request), Stage::LogIn);
  }
  if (!outcome.ok()) return outcome;
  const auto& exchanges = transcript_.exchanges();
  const auto loggedIn = std::find_if(exchanges.begin(), exchanges.end(),
                                     [](const Exchange& e) { return e.reply.code == 230; });
  if (loggedIn != exchanges.end()) outcome.reply = loggedIn->reply.text;
  char* entryPath = nullptr;
  api_->easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &entryPath);
  directory_ = entryPath != nullptr && *entryPath != '\0' ? entryPath : "/";
  const Reply* feat = transcript_.replyTo("FEAT");
  features_ = feat != nullptr ? featuresFromReply(*feat) : ServerFeatures{};
  if (!features_.utf8) return outcome;
  Request utf8;
  utf8.quote = {"*OPTS UTF8 ON"};
  const Outcome utf8Outcome = perform(std::move(utf8), Stage::LogIn);
  return utf8Outcome.ok() ? outcome : utf8Outcome;
}

std::string FtpConnection::pathInDirectory(const std::string& name) const {
  return directory_.ends_with('/') ? directory_ + name : directory_ + "/" + name;
}

Outcome FtpConnection::tryChangeDirectory(const std::string& directory, bool fromRemembered) {
  Request request;
  if (fromRemembered) request.quote.push_back("CWD " + directory_);
  // The star keeps the connection when the server refuses; without it libcurl drops it.
  request.quote.push_back("*CWD " + directory);
  request.quote.push_back("PWD");
  Outcome outcome = perform(std::move(request), Stage::Operation);
  if (!outcome.ok()) return outcome;
  const Reply* cwd = transcript_.replyTo("CWD " + directory);
  if (cwd == nullptr || cwd->code / 100 != 2) {
    return Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR,
                            cwd != nullptr ? cwd->text : outcome.reply);
  }
  const Reply* pwd = transcript_.replyTo("PWD");
  const auto reported = pwd != nullptr ? directoryFromPwdReply(*pwd) : std::nullopt;
  directory_ = reported                     ? *reported
               : directory.starts_with('/') ? directory
                                            : pathInDirectory(directory);
  return Outcome::success(cwd->text);
}

Outcome FtpConnection::changeDirectory(const std::string& directory) {
  const std::string before = directory_;
  Outcome outcome = tryChangeDirectory(directory, false);
  // libcurl reconnected, so a relative change went from the login directory: redo it from
  // the remembered one.
  const bool exchanged = outcome.ok() || outcome.error == ERROR_INTERNET_EXTENDED_ERROR;
  if (exchanged && transcript_.sawGreeting() && !directory.starts_with('/')) {
    directory_ = before;
    outcome = tryChangeDirectory(directory, true);
  }
  return outcome;
}

}  // namespace inet
