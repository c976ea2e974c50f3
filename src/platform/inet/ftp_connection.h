// One logged-in FTP connection on a libcurl easy handle, and the operations it runs.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inet/call_monitor.h"
#include "platform/inet/connection_contract.h"
#include "platform/inet/curl_api.h"
#include "platform/inet/engine_outcome.h"
#include "platform/inet/error_table.h"
#include "platform/inet/ftp_transcript.h"
#include "platform/inet/listed_sizes.h"
#include "platform/inet/listing_parser.h"
#include "platform/inet/local_files.h"
#include "platform/inet/protocol_connection.h"
#include "platform/inet/resumed_download.h"
#include "platform/inet/server_address.h"
#include "platform/inet/tls_level.h"
#include "platform/inet/trace.h"

namespace inet {

// Keeps one libcurl easy handle (and so one control connection) for its life. libcurl
// reconnects silently when the control connection died, and the server then starts in the
// login directory. So lists, gets and puts name the remembered directory in full; only a plain
// LIST, which takes no path, depends on the server's directory, and is preceded by a CWD
// whenever that may differ.
class FtpConnection {
 public:
  explicit FtpConnection(ConnectionSettings settings);
  FtpConnection(const FtpConnection&) = delete;
  FtpConnection& operator=(const FtpConnection&) = delete;
  ~FtpConnection();

  Outcome logIn();
  // A NOOP when the connection has been quiet for `quiet` at least; nothing when it was used
  // since, and nothing at all when the server already closed it (the next operation logs in
  // anew). Within kKeepAliveSeconds, so an operation waiting for the connection waits no longer.
  Outcome keepAlive(std::chrono::milliseconds quiet);
  static constexpr long kKeepAliveSeconds = 10;
  Outcome changeDirectory(const std::string& directory);
  ListingResult list(LinkListing links = LinkListing::AsServerShows);
  Outcome retrieve(const std::string& remoteName, DownloadTarget& target, TransferType type);
  // A download into a partial target: tried again from where it broke when the connection
  // drops (kTransferRetries times), and received again from the start, once, when a resumed
  // one comes out other than `listed` or than the server's checksum.
  Outcome retrieveResumable(const std::string& remoteName, DownloadTarget& target,
                            TransferType type, const ListedFile& listed);
  // What a partial download of `remoteName` is kept against.
  PartialSource partialSource(const std::string& remoteName, const ListedFile& listed) const;
  // Resumable: the temporary file is named after the source and the target, stays on the
  // server when the connection drops, and the next store of the same file goes on from it.
  Outcome store(UploadSource& source, const std::string& remoteName, TransferType type,
                UploadMode mode = UploadMode::Plain, StoreTarget target = StoreTarget::MayExist);
  // Names relative to the remembered directory, or absolute; sent byte for byte.
  Outcome makeDirectory(const std::string& name);
  Outcome removeDirectory(const std::string& name);
  Outcome deleteFile(const std::string& name);
  Outcome rename(const std::string& existing, const std::string& newName);
  Outcome setPermissions(const std::string& name, unsigned mode);
  // The temporary file the last store left on the server because it could not be deleted
  // there (its path as sent to the server); empty when it left none.
  const std::string& uploadLeftover() const { return uploadLeftover_; }
  const std::string& currentDirectory() const { return directory_; }
  ConnectionSecurity security() const;
  const Tracer& tracer() const { return tracer_; }
  // After a log-in failed with ERROR_INTERNET_SEC_CERT_ERRORS: the server's certificate, from
  // a connection of its own that ends after the TLS handshake, before any log-in.
  ServerCertificate fetchCertificate() const;

 private:
  struct Request {
    std::vector<std::string> quote;
    std::vector<std::string> prequote;   // after TYPE, right before the transfer command
    std::vector<std::string> postquote;  // after a transfer the server confirmed
    std::string path = "/";              // percent-encoded, after the host
    bool noBody = true;
    const char* customRequest = nullptr;
    TransferType type = TransferType::Binary;
    std::function<bool(std::string_view)> onData;
    UploadSource* source = nullptr;
    // Runs even after the call was cancelled, within kCleanupSeconds then: what a cancelled
    // upload left on the server is taken away, and Cancel still returns soon.
    bool cleansUp = false;
    long mostSeconds = 0;  // 0: the usual timeouts
    bool append = false;   // APPE rather than STOR
  };

  Outcome perform(const Request& request, Stage stage);
  Outcome performOnce(const Request& request, Stage stage);
  Outcome outcomeOf(CURLcode result, Stage stage);
  void endIdleConnection();
  TlsLevel newConnectionLevel() const;
  CURLcode runTransfer();
  void applyConnectionOptions();
  void applyTlsOptions(CURL* curl, TlsLevel level) const;
  void applyProxyOptions(CURL* curl) const;
  std::string serverUrl() const;  // scheme and authority
  void applyRequestOptions(const Request& request, bool renewsUtf8);
  bool namesInFull() const { return directory_.starts_with('/'); }
  std::string serverPath(const std::string& name) const;
  std::vector<std::string> cwdBeforeNamedCommand() const;
  std::vector<std::string> cwdBeforeList() const;
  void followServerDirectory();
  bool reconnectExpected() const;
  Outcome storeAs(UploadSource& source, const std::string& remoteName, TransferType type,
                  std::vector<std::string> afterwards, bool append = false);
  Outcome receive(const std::string& remoteName, DownloadTarget& target, TransferType type,
                  Received& how);
  // Runs `attempt` again after a dropped connection, up to kTransferRetries times.
  // Stops early once `settled` says the outcome is final.
  bool checksumMatches(const std::string& remoteName, DownloadTarget& target);
  Outcome withRetries(const std::function<Outcome()>& attempt,
                      const std::function<bool()>& settled = {});
  Outcome storeOnce(UploadSource& source, const std::string& remoteName, TransferType type,
                    UploadMode mode, StoreTarget target);
  // Where a resumable upload's temporary file stands: the bytes to skip, or nullopt to start
  // over (anything there is deleted).
  std::uint64_t resumePoint(UploadSource& source, const std::string& temporary);
  // The bytes of the file that `path` holds: 0 for none (or no answer), nullopt where it holds
  // something else (longer, or other bytes where the server offers a checksum of a range).
  std::optional<std::uint64_t> heldOnServer(UploadSource& source, const std::string& path);
  Outcome appendToShorter(UploadSource& source, const std::string& target, TransferType type,
                          std::uint64_t from);
  bool startMatches(const UploadSource& source, const std::string& temporary, std::uint64_t length);
  bool refusedBeforeData(const std::string& command) const;
  bool replaceTarget(const std::string& temporary, const std::string& target);
  Outcome storeNew(UploadSource& source, const std::string& target, TransferType type,
                   bool resumable);
  std::vector<std::string> keptTime(const UploadSource& source, const std::string& path) const;
  bool deleteTemporary(const std::string& temporary);
  Outcome withoutTemporary(Outcome outcome, const std::string& temporary);
  Outcome undeleted(Outcome outcome, const std::string& temporary);
  Outcome tryChangeDirectory(const std::string& directory, bool askPwd);
  Outcome manage(const std::vector<std::string>& commands);
  ListingResult listOnce(ListingFormat format);
  std::string pathInDirectory(const std::string& name) const;
  Outcome lastReplyOutcome() const;
  std::optional<std::uint64_t> announcedDownloadSize() const;
  std::optional<std::uint64_t> listedSize(const std::string& remoteName) const;
  std::optional<std::int64_t> listedTime(const std::string& remoteName) const;
  // `listed`: the size the folder's listing gave, if any; `kept`: the bytes the local file held
  // before a REST the server took (0: none).
  bool receivedWhole(const std::string& remoteName, std::optional<std::uint64_t> listed,
                     std::uint64_t received, std::uint64_t kept);
  std::optional<std::uint64_t> sizeOnServer(const std::string& remoteName);
  const Reply* commandOnNamed(const std::string& command);

  template <typename Result, typename Body>
  static Result guarded(void* self, Result failed, Body body);
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
  static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self);
  static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t onRead(char* data, std::size_t size, std::size_t count, void* self);
  static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int onCloseSocket(void* self, curl_socket_t socket);
  void keepUnreadReplies(curl_socket_t socket);
  void takeUnreadReplies();
  void takeReplyLine(std::string_view line);
  // libcurl's own account of the TLS it set up, in its verbose lines: for the trace.
  void noteTlsText(std::string_view text);
  void traceCertificate();

  const CurlApi* api_;  // null when libcurl cannot be loaded
  CURL* curl_;
  CURLM* multi_;  // runs each transfer, and keeps the control connection between them
  ConnectionSettings settings_;
  Tracer tracer_;
  Transcript transcript_;
  const Request* active_ = nullptr;
  std::string directory_ = "/";
  std::string loginDirectory_ = "/";
  std::string serverDirectory_;  // the server's own current directory; empty when unknown
  ServerFeatures features_;
  std::shared_ptr<SharedListedSizes> listedSizes_;
  TlsSeen tlsSeen_ = TlsSeen::NotYet;
  TlsLevel liveLevel_ = TlsLevel::None;     // the one the live control connection was made with
  TlsLevel requestLevel_ = TlsLevel::None;  // the one the running request asks for
  // libcurl began a control connection that was not foreseen, at a level other than a new
  // connection must have: it was stopped before anything was sent, and the request runs again.
  bool unforeseenConnectionStopped_ = false;
  std::chrono::steady_clock::time_point lastUsed_ = std::chrono::steady_clock::now();
  bool utf8NeedsRenewal_ = false;  // libcurl reconnected since OPTS UTF8 ON was sent
  bool callbackFailed_ = false;    // an exception was caught in a libcurl callback
  // The server refused to rename an upload's temporary file: uploads on this connection go
  // straight to their names from then on, rather than leave a temporary file each time.
  bool renamesRefused_ = false;
  std::string uploadLeftover_;
  // A new file's upload broke and what arrived stays under its name for the next try.
  bool newFileStartKept_ = false;
  curl_socket_t controlSocket_ = CURL_SOCKET_BAD;
  bool loggedIn_ = false;            // a new control connection is a reconnect
  bool tlsTraced_ = false;           // the control connection's TLS went to the trace
  bool certificatePending_ = false;  // its certificate goes to the trace after the request
  std::string unreadReplies_;        // what the server said that libcurl never read
  curl_slist* quoteList_ = nullptr;
  curl_slist* prequoteList_ = nullptr;
  curl_slist* postquoteList_ = nullptr;
};

static_assert(ProtocolConnection<FtpConnection>);

}  // namespace inet
