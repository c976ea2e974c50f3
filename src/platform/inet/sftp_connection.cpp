// The libcurl side of an SFTP connection: options, one request at a time, the log-in.
#include "platform/inet/sftp_connection.h"

#include <cstdlib>
#include <utility>

#include "platform/inet/curl_assumptions.h"
#include "platform/inet/curl_run.h"
#include "platform/inet/input_check.h"
#include "platform/inet/server_path.h"
#include "platform/inet/ssh_private_keys.h"

namespace inet {

namespace {

// Measured by the benchmark (bench/run.sh sftp); libcurl's SFTP reads and writes in pieces of
// the buffer's size, each a round of libssh2's pipelined requests.
constexpr long kSftpDownloadBufferBytes = 1L << 20;
constexpr long kSftpUploadBufferBytes = 1L << 20;
constexpr long kSftpCleanupSeconds = 3;

}  // namespace

std::string quotedSftpPath(const std::string& path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

SftpConnection::SftpConnection(ConnectionSettings settings, SshSettings ssh)
    : api_(curlApi()),
      curl_(api_ != nullptr ? api_->easy_init() : nullptr),
      multi_(api_ != nullptr ? api_->multi_init() : nullptr),
      settings_(std::move(settings)),
      tracer_(std::move(settings_.trace)),
      ssh_(std::move(ssh)),
      hostKeys_(settings_.address, ssh_.files) {}

SftpConnection::~SftpConnection() {
  if (curl_ != nullptr) api_->easy_cleanup(curl_);  // says goodbye to the server
  if (multi_ != nullptr) api_->multi_cleanup(multi_);
}

std::string SftpConnection::url(const std::string& path) const {
  std::string encoded;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    encoded += percentEncode(std::string_view(path).substr(start, slash - start));
    if (slash < path.size()) encoded += '/';
    start = slash + 1;
  }
  return "sftp://" + settings_.address.urlAuthority() + encoded;
}

std::string SftpConnection::serverPath(const std::string& name) const {
  // SFTP names paths in full, and a path the server would resolve through a link is resolved
  // here by its names alone, as a shell's `cd` does.
  return normalizedPath(name.starts_with('/') ? name : joinPath(directory_, name));
}

// Password and keyboard-interactive only with a password: an empty one would only spend one
// of the server's tries.
void SftpConnection::applyConnectionOptions(const std::string* keyFile) {
  const EngineTimeouts& timeouts = settings_.timeouts;
  api_->easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "sftp");
  api_->easy_setopt(curl_, CURLOPT_USERNAME, settings_.user.c_str());
  api_->easy_setopt(curl_, CURLOPT_PASSWORD, settings_.password.c_str());
  long methods = settings_.password.empty() ? 0 : CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
  const char* agent = std::getenv("SSH_AUTH_SOCK");
  if (agent != nullptr && *agent != '\0') methods |= CURLSSH_AUTH_AGENT;
  if (keyFile != nullptr) {
    methods |= CURLSSH_AUTH_PUBLICKEY;
    api_->easy_setopt(curl_, CURLOPT_SSH_PRIVATE_KEYFILE, keyFile->c_str());
    const auto passphrase = ssh_.passphrases.find(*keyFile);
    if (passphrase != ssh_.passphrases.end()) {
      api_->easy_setopt(curl_, CURLOPT_KEYPASSWD, passphrase->second.c_str());
    }
  }
  api_->easy_setopt(curl_, CURLOPT_SSH_AUTH_TYPES, methods);
  api_->easy_setopt(curl_, CURLOPT_SSH_KNOWNHOSTS, hostKeys_.knownHostsFile().c_str());
  api_->easy_setopt(curl_, CURLOPT_SSH_KEYFUNCTION, &SftpConnection::onHostKey);
  api_->easy_setopt(curl_, CURLOPT_SSH_KEYDATA, this);
  api_->easy_setopt(curl_, CURLOPT_PROXY, "");  // SSH goes straight to the server
  api_->easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  api_->easy_setopt(curl_, CURLOPT_TCP_KEEPALIVE, 1L);
  api_->easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, timeouts.connectSeconds);
  api_->easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api_->easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, timeouts.lowSpeedSeconds);
  api_->easy_setopt(curl_, CURLOPT_BUFFERSIZE, kSftpDownloadBufferBytes);
  api_->easy_setopt(curl_, CURLOPT_UPLOAD_BUFFERSIZE, kSftpUploadBufferBytes);
  api_->easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorText_);
  if (!tracer_.on()) return;
  api_->easy_setopt(curl_, CURLOPT_SOCKOPTFUNCTION, &SftpConnection::onSocket);
  api_->easy_setopt(curl_, CURLOPT_SOCKOPTDATA, this);
  api_->easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
  api_->easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &SftpConnection::onDebug);
  api_->easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
}

void SftpConnection::applyRequestOptions(const Request& request) {
  const std::string address = url(request.path);
  api_->easy_setopt(curl_, CURLOPT_URL, address.c_str());  // libcurl copies strings
  api_->easy_setopt(curl_, CURLOPT_NOBODY, request.noBody ? 1L : 0L);
  api_->easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &SftpConnection::onWrite);
  api_->easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  quoteList_ = appendCommands(*api_, quoteList_, request.quote);
  postquoteList_ = appendCommands(*api_, postquoteList_, request.postquote);
  api_->easy_setopt(curl_, CURLOPT_QUOTE, quoteList_);
  api_->easy_setopt(curl_, CURLOPT_POSTQUOTE, postquoteList_);
  if (request.source != nullptr) {
    // What is left to send: the source has skipped what the server holds.
    applyUpload(*api_, curl_, &SftpConnection::onRead, this, request.source->wireSize());
    if (request.from > 0) api_->easy_setopt(curl_, CURLOPT_APPEND, 1L);
  } else if (request.from > 0) {
    api_->easy_setopt(curl_, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(request.from));
  }
}

std::size_t SftpConnection::onWrite(char* data, std::size_t size, std::size_t count, void* self) {
  auto* connection = static_cast<SftpConnection*>(self);
  // libcurl reads on while the server's bytes are there, many pieces before it asks the
  // progress callback again: a cancel ends the download here, where the bytes arrive.
  if (callCancelled() && !connection->active_->cleansUp) {
    connection->writeCancelled_ = true;
    return 0;
  }
  try {
    const Request* request = connection->active_;
    // A request that wants no data (a log-in, quote commands) lets what comes pass.
    const bool taken = !request->onData || request->onData(std::string_view(data, size * count));
    return taken ? size * count : 0;
  } catch (...) {
    connection->callbackFailed_ = true;  // no exception may cross libcurl's C frames
    return 0;
  }
}

std::size_t SftpConnection::onRead(char* data, std::size_t size, std::size_t count, void* self) {
  auto* connection = static_cast<SftpConnection*>(self);
  const auto got = connection->active_->source->read(data, size * count);
  return got ? *got : std::size_t{CURL_READFUNC_ABORT};
}

int SftpConnection::onHostKey(CURL* curl, const curl_khkey* known, const curl_khkey* found,
                              curl_khmatch match, void* self) {
  auto* connection = static_cast<SftpConnection*>(self);
  const int decision = HostKeyCheck::onKey(curl, known, found, match, &connection->hostKeys_);
  try {
    const ServerHostKey& key = connection->hostKeys_.key();
    if (!key.fingerprint.empty())
      connection->tracer_.status("Host key " + key.keyType + " " + key.fingerprint);
  } catch (...) {
    // No exception may cross libcurl's C frames; the trace goes without this line.
  }
  return decision;
}

int SftpConnection::onSocket(void* self, curl_socket_t, curlsocktype) {
  auto* connection = static_cast<SftpConnection*>(self);
  try {
    connection->tracer_.connecting(connection->settings_.address.urlAuthority(),
                                   connection->loggedIn_);
  } catch (...) {
    // As above: the trace goes without this line.
  }
  return CURL_SOCKOPT_OK;
}

// libcurl names the way the server took (curl_assumptions::kSshAuthenticationTexts); a key
// is named by its file, never by anything it holds.
int SftpConnection::onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
  if (type != CURLINFO_TEXT) return 0;
  auto* connection = static_cast<SftpConnection*>(self);
  const std::string_view text(data, size);
  try {
    for (const auto& [start, way] : curl_assumptions::kSshAuthenticationTexts) {
      if (!text.starts_with(start)) continue;
      std::string line = "Authenticated by " + std::string(way);
      const std::string* keyFile =
          connection->active_ != nullptr ? connection->active_->keyFile : nullptr;
      if (way == "key" && keyFile != nullptr) line += " " + *keyFile;
      connection->tracer_.status(line);
    }
  } catch (...) {
    // As above: the trace goes without this line.
  }
  return 0;
}

// LIST, GET and PUT name the path; a file request without its body asks the file's size.
// Quote commands (mkdir, rename, rm, ...) are shown as libcurl is given them.
void SftpConnection::traceRequest(const Request& request, Stage stage) const {
  if (!tracer_.on()) return;
  for (const std::string& command : request.quote) tracer_.commandSent(command);
  const std::string from = request.from > 0 ? " from " + std::to_string(request.from) : "";
  if (request.source != nullptr) {
    tracer_.commandSent((request.from > 0 ? "APPEND " : "PUT ") + request.path);
  } else if (!request.noBody) {
    tracer_.commandSent((request.path.ends_with('/') ? "LIST " : "GET ") + request.path + from);
  } else if (stage == Stage::Operation && request.quote.empty()) {
    tracer_.commandSent("SIZE " + request.path);
  }
}

// libcurl runs the commands after a transfer only when the transfer succeeded.
void SftpConnection::traceAfterRequest(const Request& request, CURLcode result) const {
  if (!tracer_.on()) return;
  const bool transferred =
      result == CURLE_OK || (result == CURLE_QUOTE_ERROR && request.quote.empty());
  if (transferred) {
    for (const std::string& command : request.postquote) tracer_.commandSent(command);
  }
}

// The reply text of an SFTP request is libcurl's own account of what failed ("Upload failed:
// Permission denied"), which names what the server said.
Outcome SftpConnection::perform(const Request& request, Stage stage) {
  if (api_ == nullptr) return Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR, kCurlMissingText);
  if (curl_ == nullptr || multi_ == nullptr) return Outcome::failure(ERROR_NOT_ENOUGH_MEMORY);
  CallMonitor* monitor = threadMonitor();
  const bool cancelled = monitor != nullptr && monitor->cancelled;
  if (cancelled && !request.cleansUp) return Outcome::failure(ERROR_INTERNET_OPERATION_CANCELLED);
  api_->easy_reset(curl_);  // keeps the live SSH session
  errorText_[0] = '\0';
  applyConnectionOptions(request.keyFile != nullptr ? request.keyFile
                         : loggedInKey_.empty()     ? nullptr
                                                    : &loggedInKey_);
  applyRequestOptions(request);
  applyMonitor(*api_, curl_, monitor, cancelled, kSftpCleanupSeconds);
  traceRequest(request, stage);
  active_ = &request;
  const CURLcode result = runOnMulti(*api_, multi_, curl_);
  lastResult_ = result;
  active_ = nullptr;
  traceAfterRequest(request, result);
  for (curl_slist** list : {&quoteList_, &postquoteList_}) {
    api_->slist_free_all(*list);
    *list = nullptr;
  }
  Outcome outcome = Outcome::success();
  if (result != CURLE_OK) outcome = Outcome::failure(errorForCurl(result, 0, stage), errorText_);
  if (droppedMidTransfer(request, result)) outcome.error = ERROR_INTERNET_CONNECTION_ABORTED;
  if (std::exchange(callbackFailed_, false)) outcome.error = ERROR_NOT_ENOUGH_MEMORY;
  if (std::exchange(writeCancelled_, false)) outcome.error = ERROR_INTERNET_OPERATION_CANCELLED;
  return outcome;
}

// libssh2's failures of the SSH session (its socket read or closed) reach libcurl as
// CURLE_SSH, as do some refusals of the server's: a transfer that ends so and leaves no
// connection behind lost it.
bool SftpConnection::droppedMidTransfer(const Request& request, CURLcode result) const {
  if (result != CURLE_SSH || (request.noBody && request.source == nullptr)) return false;
  curl_socket_t socket = CURL_SOCKET_BAD;
  api_->easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &socket);
  return socket == CURL_SOCKET_BAD;
}

Outcome SftpConnection::logInWith(const std::string* keyFile) {
  Request request;
  request.path = "/";
  request.keyFile = keyFile;
  Outcome outcome = perform(request, Stage::LogIn);
  if (outcome.error == ERROR_INTERNET_SEC_CERT_ERRORS && hostKeys_.refusal() != 0) {
    outcome.error = hostKeys_.refusal();
    refusedKey_ = hostKeys_.key();
  }
  return outcome;
}

// Each key of the user's gets a connection of its own: libcurl offers one key per log-in.
Outcome SftpConnection::logIn() {
  const KeyChoice keys = chooseKeys(ssh_.files.privateKeys, ssh_.passphrases);
  loggedInKey_.clear();
  std::size_t key = 0;
  Outcome outcome = logInWith(keys.usable.empty() ? nullptr : &keys.usable[0]);
  while (outcome.error == ERROR_INTERNET_LOGIN_FAILURE && key + 1 < keys.usable.size()) {
    outcome = logInWith(&keys.usable[++key]);
  }
  if (outcome.error == ERROR_INTERNET_LOGIN_FAILURE && keys.wantsPassphrase) {
    refusedKey_ = ServerHostKey{};
    refusedKey_.server = settings_.address.urlAuthority();
    refusedKey_.keyNeedingPassphrase = *keys.wantsPassphrase;
    return Outcome::failure(ERROR_INTERNET_SSH_PASSPHRASE_NEEDED, outcome.reply);
  }
  if (!outcome.ok()) return outcome;
  loggedInKey_ = keys.usable.empty() ? std::string() : keys.usable[key];
  loggedIn_ = true;
  hostKeyType_ = hostKeys_.key().keyType;
  char* entryPath = nullptr;
  api_->easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &entryPath);
  directory_ = entryPath != nullptr && *entryPath == '/' ? entryPath : "/";
  if (!isSafeText(directory_)) directory_ = "/";
  return outcome;
}

Outcome SftpConnection::changeDirectory(const std::string& directory) {
  directory_ = serverPath(directory);
  return Outcome::success();
}

Outcome SftpConnection::keepAlive(std::chrono::milliseconds) {
  return Outcome::success();
}

ConnectionSecurity SftpConnection::security() const {
  ConnectionSecurity security;
  security.server = settings_.address.urlAuthority();
  security.ssh = true;
  security.hostKeyType = hostKeyType_;
  return security;
}

}  // namespace inet
