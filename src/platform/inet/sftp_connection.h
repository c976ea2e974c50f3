// One logged-in SFTP connection (files over SSH) on a libcurl easy handle.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inet/call_monitor.h"
#include "platform/inet/connection_contract.h"
#include "platform/inet/curl_api.h"
#include "platform/inet/error_table.h"
#include "platform/inet/local_files.h"
#include "platform/inet/protocol_connection.h"
#include "platform/inet/resumed_download.h"
#include "platform/inet/sftp_host_keys.h"
#include "platform/inet/trace.h"

namespace inet {

struct SshSettings {
  SshFiles files;
  std::map<std::string, std::string> passphrases;  // by key file; kept in memory only
};

// SFTP has no current directory on the server: the connection keeps its own, and every
// request names its path in full from it. libcurl keeps the SSH session between requests.
class SftpConnection {
 public:
  SftpConnection(ConnectionSettings settings, SshSettings ssh);
  SftpConnection(const SftpConnection&) = delete;
  SftpConnection& operator=(const SftpConnection&) = delete;
  ~SftpConnection();

  // Checks the host key before anything is sent to log in; then the password, the SSH agent
  // (SSH_AUTH_SOCK) and the user's keys, each key on a connection of its own.
  Outcome logIn();
  // No request: a folder that is not there fails the listing that follows.
  Outcome changeDirectory(const std::string& directory);
  // SFTP's long names show a link as a link whatever `links` asks, as FTP's AsLinks does.
  ListingResult list(LinkListing links = LinkListing::AsServerShows);
  // Sends nothing and succeeds: OpenSSH's server keeps a quiet session by default, where FTP
  // servers end an idle control connection.
  Outcome keepAlive(std::chrono::milliseconds quiet);
  // Transfers are binary: SFTP has no ASCII mode, and the type is taken only to match FTP's.
  Outcome retrieve(const std::string& remoteName, DownloadTarget& target, TransferType type);
  // As over FTP: from where the partial target ends (libcurl's resume), tried again
  // after a dropped connection, checked against `listed` by size alone (SFTP has no checksum).
  Outcome retrieveResumable(const std::string& remoteName, DownloadTarget& target,
                            TransferType type, const ListedFile& listed);
  PartialSource partialSource(const std::string& remoteName, const ListedFile& listed) const;
  // Through a temporary name, also for a new target: it is as safe as an old one. Resumable:
  // the temporary file is named after the source and the target, stays when the connection
  // drops, and the next store of the same file appends to it. StoreTarget::Shorter appends to
  // a shorter target, taken for the start of the file by its size alone.
  Outcome store(UploadSource& source, const std::string& remoteName, TransferType type,
                UploadMode mode = UploadMode::Plain, StoreTarget target = StoreTarget::MayExist);
  // SFTP's quote commands ("mkdir PATH", "rename FROM TO", ...), on paths given as the caller
  // gave them: relative ones below the current directory.
  Outcome makeDirectory(const std::string& path);
  Outcome removeDirectory(const std::string& path);
  Outcome deleteFile(const std::string& path);
  Outcome rename(const std::string& from, const std::string& to);
  Outcome setPermissions(const std::string& path, DWORD mode);

  const std::string& currentDirectory() const { return directory_; }
  const std::string& uploadLeftover() const { return uploadLeftover_; }
  ConnectionSecurity security() const;
  const Tracer& tracer() const { return tracer_; }
  // After logIn failed with ERROR_INTERNET_SSH_*: the key refused, or the key file that wants
  // its passphrase.
  const ServerHostKey& refusedKey() const { return refusedKey_; }

 private:
  struct Request {
    std::string path = "/";  // the server's path; a folder ends with "/"
    std::vector<std::string> quote;
    std::vector<std::string> postquote;
    bool noBody = true;
    std::function<bool(std::string_view)> onData;
    UploadSource* source = nullptr;
    bool cleansUp = false;  // runs even after a cancel, bounded in time
    // A download starts this far into the file; an upload is appended after this many bytes,
    // which the source has skipped.
    std::uint64_t from = 0;
    const std::string* keyFile = nullptr;  // for the log-in
  };

  Outcome perform(const Request& request, Stage stage);
  Outcome logInWith(const std::string* keyFile);
  void applyConnectionOptions(const std::string* keyFile);
  void applyRequestOptions(const Request& request);
  std::string url(const std::string& path) const;
  std::string serverPath(const std::string& name) const;
  Outcome quoteCommands(std::vector<std::string> commands);
  Outcome storeAs(UploadSource& source, const std::string& path, std::string renameTo,
                  std::uint64_t from = 0);
  Outcome storeOnce(UploadSource& source, const std::string& target, UploadMode mode,
                    StoreTarget targetKind);
  Outcome afterFailedStore(Outcome outcome, const std::string& temporary,
                           const std::string& target);
  Outcome receive(const std::string& path, DownloadTarget& target, Received& how);
  // The size of the file at `path`: nullopt where there is none (or no answer).
  std::optional<std::uint64_t> sizeOnServer(const std::string& path);
  // Where a resumable upload's temporary file stands: the bytes to skip; 0 to start over
  // (a longer one is deleted).
  std::uint64_t resumePoint(UploadSource& source, const std::string& temporary);
  bool droppedMidTransfer(const Request& request, CURLcode result) const;
  Outcome replaceTarget(const std::string& temporary, const std::string& target);
  Outcome withoutTemporary(Outcome outcome, const std::string& temporary);

  static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t onRead(char* data, std::size_t size, std::size_t count, void* self);
  static int onHostKey(CURL* curl, const curl_khkey* known, const curl_khkey* found,
                       curl_khmatch match, void* self);
  // For the trace only: a new connection, and libcurl's account of the log-in.
  static int onSocket(void* self, curl_socket_t socket, curlsocktype purpose);
  static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self);
  // SFTP has no commands of its own words: the trace names each request by what it asks.
  void traceRequest(const Request& request, Stage stage) const;
  void traceAfterRequest(const Request& request, CURLcode result) const;

  const CurlApi* api_;
  CURL* curl_;
  CURLM* multi_;
  ConnectionSettings settings_;
  Tracer tracer_;
  SshSettings ssh_;
  HostKeyCheck hostKeys_;
  const Request* active_ = nullptr;
  bool callbackFailed_ = false;
  bool writeCancelled_ = false;
  CURLcode lastResult_ = CURLE_OK;  // of the last request, before it became an error code
  char errorText_[CURL_ERROR_SIZE] = {};
  std::string directory_ = "/";
  std::string hostKeyType_;
  ServerHostKey refusedKey_;
  std::string uploadLeftover_;
  std::string loggedInKey_;  // the key file the log-in took, for libcurl's reconnects
  bool loggedIn_ = false;    // a new connection is a reconnect
  curl_slist* quoteList_ = nullptr;
  curl_slist* postquoteList_ = nullptr;
};

// A path as an SFTP quote command takes it: in double quotes, with `"` and `\` escaped.
std::string quotedSftpPath(const std::string& path);

static_assert(ProtocolConnection<SftpConnection>);

}  // namespace inet
