// The WinInet boundary of the libcurl engine: checks the caller's input, finds handles, and
// sets the thread's last error and last response from each step's outcome.
#include "platform/inet/curl_wininet.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>

#include "platform/inet/find_data.h"
#include "platform/inet/handle_table.h"
#include "platform/inet/input_check.h"

namespace inet {

namespace {

// The outcome of the calling thread's latest call, as WinInet keeps it: each thread reads back its
// own errors and replies, and no lock is needed. The certificate and host key are cleared by
// InternetConnectA and set by logIn() after a refusal.
thread_local DWORD t_lastError = ERROR_SUCCESS;
thread_local std::string t_lastResponse;
thread_local std::optional<ServerCertificate> t_lastCertificate;
thread_local std::optional<ServerHostKey> t_lastHostKey;

// Leaves t_lastResponse alone, so a local call that succeeds does not wipe the reply of the server
// call before it.
bool succeed() {
  t_lastError = ERROR_SUCCESS;
  return true;
}

// A call that fails before the server says anything leaves no reply of an earlier call behind,
// which would be shown as this failure's reason.
bool fail(DWORD error) {
  t_lastError = error;
  t_lastResponse.clear();
  return false;
}

// The server's reply becomes the last response; the outcome's code the last error.
bool report(const Outcome& outcome) {
  const bool ok = outcome.ok() ? succeed() : fail(outcome.error);
  // Set after fail(), which clears the response; in the other order a failure would lose the
  // server's reason.
  t_lastResponse = outcome.reply;
  return ok;
}

bool allSafe(std::initializer_list<const std::string*> texts) {
  return std::all_of(texts.begin(), texts.end(),
                     [](const std::string* t) { return isSafeText(*t); });
}

// The three digits a reply starts with, as a number: "550 No such file" gives 5, 55, then 550. A
// shorter reply, or one that starts otherwise, gives 0.
int replyCodeOf(const std::string& reply) {
  if (reply.size() < 3) return 0;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    if (reply[i] < '0' || reply[i] > '9') return 0;
    code = code * 10 + (reply[i] - '0');
  }
  return code;
}

// The low two bits of a transfer's flags name its type; anything but ASCII is binary.
TransferType transferTypeOf(DWORD flags) {
  return (flags & 3) == FTP_TRANSFER_TYPE_ASCII ? TransferType::Ascii : TransferType::Binary;
}

// Gives nothing for an access type not known here, and for INTERNET_OPEN_TYPE_PROXY without a
// proxy name, which fails the second test and matches none after it. InternetOpenA refuses both as
// invalid parameters.
std::optional<ProxySetting> proxySetting(DWORD accessType, const std::string& proxy) {
  using Mode = ProxySetting::Mode;
  if (accessType == INTERNET_OPEN_TYPE_DIRECT) return ProxySetting{Mode::Direct, {}};
  if (accessType == INTERNET_OPEN_TYPE_PROXY && !proxy.empty()) {
    return ProxySetting{Mode::Given, proxy};
  }
  if (accessType == INTERNET_OPEN_TYPE_PRECONFIG ||
      accessType == INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY) {
    return ProxySetting{Mode::FromEnvironment, {}};
  }
  return std::nullopt;
}

// A server with a trust is never used in clear; one without gets TLS when it offers it.
TlsSettings tlsSettings(SessionObject& session, const std::string& server, bool implicitTls) {
  TlsSettings tls;
  tls.mode = implicitTls ? TlsSettings::Mode::Implicit : TlsSettings::Mode::Offered;
  // Held until return, because `trust` points into the map, which another thread may change or
  // swap.
  std::lock_guard lock(session.trustMutex);
  const auto trust = session.pinnedKeys.find(server);
  // Finding the entry is what demands TLS, whatever key it holds. `server` must be spelled as the
  // caller's trust spells it; connectionSettings() passes the address's urlAuthority().
  if (trust == session.pinnedKeys.end()) return tls;
  // Implicit mode stays: there TLS starts before the first FTP command, so there is no offer to
  // insist on.
  if (!implicitTls) tls.mode = TlsSettings::Mode::Required;
  tls.pinnedKey = trust->second;
  return tls;
}

bool wellFormed(const ServerTrust& trust) {
  // A trust may come without a key; one that has a key must write it with libcurl's prefix for a
  // SHA-256 public key pin.
  const bool keyShaped = trust.pinnedKey.empty() || trust.pinnedKey.starts_with("sha256//");
  return allSafe({&trust.server, &trust.pinnedKey}) && !trust.server.empty() && keyShaped;
}

// The connection's protocol does the call: the same names on FTP and SFTP (ProtocolConnection).
template <typename Call>
auto onProtocol(ConnectionObject& connection, Call call) {
  // `call` is compiled for both engines, so both need the method it names, with the same result
  // type. The plain `auto` return drops a reference, so a call that answers with one yields a copy
  // here. One engine must exist already: logIn() creates it before its first use.
  return connection.sftp ? call(*connection.sftp) : call(*connection.ftp);
}

// A failed call reaches the trace once, at the boundary where its caller learns of it; the
// steps an engine tries and gets past are no failure of the call.
Outcome traced(ConnectionObject& connection, Outcome outcome) {
  if (!outcome.ok()) {
    onProtocol(connection, [&](auto& link) { link.tracer().error(outcome.error, outcome.reply); });
  }
  return outcome;
}

// SSH has no anonymous log-in: no user name means the local one, as OpenSSH's client does.
std::string sshUser(const std::string& user) {
  if (!user.empty()) return user;
  // The entry is the C library's own storage, so the name is copied out at once. A user id without
  // an entry gives an empty name.
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr ? entry->pw_name : std::string();
}

// Implements the WinInet calls over FtpConnection and SftpConnection. A call that talks to the
// server broadly goes one way: check the names, find the handle, lock the connection's `busy`, run
// the step through onProtocol(), then traced() and report(). Handles lead to shared objects, so
// one that another thread closes during a call lives until that call lets go of it. Sessions hold
// trusts and SSH settings under `trustMutex`, and a connection takes what it needs of them when it
// is made.
class CurlWinInet final : public WinInet {
 public:
  CurlWinInet(const EngineTimeouts& timeouts, TraceSink trace, const EngineLimits& limits)
      : timeouts_(timeouts), trace_(std::move(trace)), limits_(limits) {}

  HINTERNET InternetOpenA(const std::string& agent, DWORD accessType, const std::string& proxy,
                          const std::string& proxyBypass, DWORD) override;
  HINTERNET InternetConnectA(HINTERNET hOpen, const std::string& serverName,
                             INTERNET_PORT serverPort, const std::string& userName,
                             const std::string& password, DWORD service, DWORD flags,
                             DWORD_PTR) override;
  BOOL FtpSetCurrentDirectoryA(HINTERNET hConnect, const std::string& directory) override;
  HINTERNET FtpFindFirstFileA(HINTERNET hConnect, const std::string& searchFile,
                              WIN32_FIND_DATA* findData, DWORD flags, DWORD_PTR) override;
  BOOL InternetFindNextFileA(HINTERNET hFind, WIN32_FIND_DATA* findData) override;
  BOOL FtpGetFileA(HINTERNET hConnect, const std::string& remoteFile, const std::string& newFile,
                   BOOL failIfExists, DWORD flagsAndAttributes, DWORD flags, DWORD_PTR) override;
  BOOL FtpPutFileA(HINTERNET hConnect, const std::string& localFile,
                   const std::string& newRemoteFile, DWORD flags, DWORD_PTR) override;
  BOOL FtpGetFileResumableA(HINTERNET hConnect, const std::string& remoteFile,
                            const std::string& newFile, BOOL failIfExists, DWORD flagsAndAttributes,
                            DWORD flags, const ListedFile& listed) override;
  BOOL FtpFindPartialDownloadA(HINTERNET hConnect, const std::string& remoteFile,
                               const std::string& newFile, const ListedFile& listed,
                               PartialDownload* partial) override;
  BOOL InternetGetLastResponseInfoA(DWORD* error, char* buffer, DWORD* bufferLength) override;
  BOOL InternetCloseHandle(HINTERNET handle) override;
  BOOL FtpGetCurrentDirectoryA(HINTERNET hConnect, char* buffer, DWORD* length) override;
  BOOL InternetSetServerTrustA(HINTERNET hOpen, const ServerTrust& trust) override;
  BOOL InternetResetServerTrustsA(HINTERNET hOpen, const std::vector<ServerTrust>& trusts) override;
  BOOL InternetGetServerCertificateA(ServerCertificate* certificate) override;
  BOOL InternetGetConnectionSecurityA(HINTERNET hConnect, ConnectionSecurity* security) override;
  BOOL FtpGetUploadLeftoverA(HINTERNET hConnect, std::string* temporaryFile) override;
  BOOL FtpCreateDirectoryA(HINTERNET hConnect, const std::string& directory) override;
  BOOL FtpRemoveDirectoryA(HINTERNET hConnect, const std::string& directory) override;
  BOOL FtpDeleteFileA(HINTERNET hConnect, const std::string& fileName) override;
  BOOL FtpRenameFileA(HINTERNET hConnect, const std::string& existing,
                      const std::string& newName) override;
  BOOL FtpSetPermissionsA(HINTERNET hConnect, const std::string& path, DWORD mode) override;
  BOOL FtpKeepAliveA(HINTERNET hConnect, DWORD quietMilliseconds) override;
  BOOL InternetSetSshFilesA(HINTERNET hOpen, const SshFiles& files) override;
  BOOL InternetSetKeyPassphraseA(HINTERNET hOpen, const std::string& keyFile,
                                 const std::string& passphrase) override;
  BOOL InternetGetServerHostKeyA(ServerHostKey* key) override;
  DWORD GetLastError() override { return t_lastError; }
  void SetCallMonitor(CallMonitor* monitor) override { threadMonitor() = monitor; }

 private:
  template <typename Object>
  std::shared_ptr<Object> lookUp(HINTERNET handle);
  std::shared_ptr<ConnectionObject> idleConnection(HINTERNET handle);
  template <typename Step>
  BOOL manage(HINTERNET hConnect, std::initializer_list<const std::string*> names, Step step);
  void rememberTlsSeen(HINTERNET hOpen, const ConnectionSecurity& security);
  // The connection for a download of `remoteFile` into `newFile`; null with the error set.
  std::shared_ptr<ConnectionObject> downloadConnection(HINTERNET hConnect,
                                                       const std::string& remoteFile,
                                                       const std::string& newFile);
  std::optional<ConnectionSettings> connectionSettings(HINTERNET hOpen, const std::string& server,
                                                       INTERNET_PORT port, const std::string& user,
                                                       const std::string& password, DWORD flags);
  bool logIn(ConnectionObject& connection, ConnectionSettings settings, HINTERNET hOpen, bool sftp);

  // Copied into the settings of each new connection; `trace_` may be null, as the two shortest
  // factory functions below end up passing no sink.
  EngineTimeouts timeouts_;
  TraceSink trace_;
  EngineLimits limits_;
  HandleTable handles_;
};

// Null, with the last error set, for an unknown handle (6) or one of another kind (12018).
template <typename Object>
std::shared_ptr<Object> CurlWinInet::lookUp(HINTERNET handle) {
  const std::shared_ptr<HandleObject> object = handles_.find(handle);
  if (!object) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto typed = std::dynamic_pointer_cast<Object>(object);
  if (!typed) fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  return typed;
}

// A connection free for a new command: not while one of its listings is still open.
std::shared_ptr<ConnectionObject> CurlWinInet::idleConnection(HINTERNET handle) {
  auto connection = lookUp<ConnectionObject>(handle);
  // A find keeps its connection taken until its handle is closed, even after the last entry was
  // read. The listing itself is already in memory, so InternetFindNextFileA needs no connection.
  if (connection && handles_.hasFindOn(handle)) {
    fail(ERROR_FTP_TRANSFER_IN_PROGRESS);
    return nullptr;
  }
  return connection;
}

HINTERNET CurlWinInet::InternetOpenA(const std::string& agent, DWORD accessType,
                                     const std::string& proxy, const std::string& proxyBypass,
                                     DWORD) {
  const auto setting = proxySetting(accessType, proxy);
  if (!allSafe({&agent, &proxy, &proxyBypass}) || !setting) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto session = std::make_shared<SessionObject>();
  session->proxy = *setting;
  const HINTERNET handle = handles_.add(std::move(session));
  handle != 0 ? succeed() : fail(ERROR_INTERNET_OUT_OF_HANDLES);
  return handle;
}

std::optional<ConnectionSettings> CurlWinInet::connectionSettings(
    HINTERNET hOpen, const std::string& server, INTERNET_PORT port, const std::string& user,
    const std::string& password, DWORD flags) {
  const auto session = lookUp<SessionObject>(hOpen);
  if (!session) return std::nullopt;
  const bool implicitTls = (flags & INTERNET_FLAG_SECURE) != 0;
  const bool sftp = (flags & INTERNET_FLAG_SFTP) != 0;
  // SFTP wins when both flags are set. With port 0, INTERNET_FLAG_SFTP gives the SSH port,
  // INTERNET_FLAG_SECURE alone the FTPS one, and neither kDefaultFtpPort; a port other than 0 is
  // taken instead of these.
  const INTERNET_PORT defaultPort = sftp          ? INTERNET_DEFAULT_SSH_PORT
                                    : implicitTls ? INTERNET_DEFAULT_FTPS_PORT
                                                  : kDefaultFtpPort;
  const auto address = parseServerAddress(server, port != 0 ? port : defaultPort);
  if (!address) {
    fail(ERROR_INTERNET_NAME_NOT_RESOLVED);
    return std::nullopt;
  }
  ConnectionSettings settings;
  settings.address = *address;
  settings.user = user;
  settings.password = password;
  if (sftp) {
    settings.user = sshUser(user);
  } else if (settings.user.empty()) {
    settings.user = "anonymous";  // what users expect of an FTP client
    if (settings.password.empty()) settings.password = "anonymous@";
  }
  settings.dataConnection =
      (flags & INTERNET_FLAG_PASSIVE) != 0 ? DataConnection::Passive : DataConnection::Active;
  settings.proxy = session->proxy;
  // Read under the session's lock at this moment: a trust set later counts for later connections,
  // not for this one.
  settings.tls = tlsSettings(*session, address->urlAuthority(), implicitTls);
  settings.timeouts = timeouts_;
  settings.trace = trace_;
  settings.limits = limits_;
  settings.listedSizes = session->listedSizes;
  return settings;
}

HINTERNET CurlWinInet::InternetConnectA(HINTERNET hOpen, const std::string& serverName,
                                        INTERNET_PORT serverPort, const std::string& userName,
                                        const std::string& password, DWORD service, DWORD flags,
                                        DWORD_PTR) {
  // Cleared before any check, so that whatever way this call fails, the window can't be shown the
  // certificate or key of an earlier connect.
  t_lastCertificate.reset();
  t_lastHostKey.reset();
  if (!allSafe({&serverName, &userName, &password}) || service != INTERNET_SERVICE_FTP) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto settings = connectionSettings(hOpen, serverName, serverPort, userName, password, flags);
  if (!settings) return 0;
  auto connection = std::make_shared<ConnectionObject>();
  connection->parent = hOpen;
  const bool sftp = (flags & INTERNET_FLAG_SFTP) != 0;
  // The log-in comes before the handle exists, so no other thread can reach the connection during
  // it and `busy` need not be held. logIn() has set the error when it fails.
  if (!logIn(*connection, std::move(*settings), hOpen, sftp)) return 0;
  const HINTERNET handle = handles_.add(std::move(connection));
  if (handle == 0) fail(ERROR_INVALID_HANDLE);  // the session was closed meanwhile
  return handle;
}

// The refused certificate or host key is kept for the window, on this thread.
bool CurlWinInet::logIn(ConnectionObject& connection, ConnectionSettings settings, HINTERNET hOpen,
                        bool sftp) {
  if (!sftp) {
    // Stored in the connection first, because traced() reaches the engine's tracer through it.
    connection.ftp = std::make_unique<FtpConnection>(std::move(settings));
    if (report(traced(connection, connection.ftp->logIn()))) {
      rememberTlsSeen(hOpen, connection.ftp->security());
      return true;
    }
    // report() has just set t_lastError. Fetching the certificate does not go through report(), so
    // the refusal's code and reply stay as the call's outcome.
    if (t_lastError == ERROR_INTERNET_SEC_CERT_ERRORS ||
        t_lastError == ERROR_INTERNET_SEC_CERT_PIN_MISMATCH) {
      t_lastCertificate = connection.ftp->fetchCertificate();
    }
    return false;
  }
  // Looked up anew, as another thread may have closed the session since its settings were read.
  const auto session = lookUp<SessionObject>(hOpen);
  if (!session) return false;
  SshSettings ssh;
  {
    // Copied under the lock and used after it, so a slow log-in does not hold up other users of
    // the session's trusts.
    std::lock_guard lock(session->trustMutex);
    ssh.files = session->sshFiles;
    ssh.passphrases = session->passphrases;
  }
  connection.sftp = std::make_unique<SftpConnection>(std::move(settings), std::move(ssh));
  if (report(traced(connection, connection.sftp->logIn()))) return true;
  if (t_lastError == ERROR_INTERNET_SSH_HOST_KEY_UNKNOWN ||
      t_lastError == ERROR_INTERNET_SSH_HOST_KEY_CHANGED ||
      t_lastError == ERROR_INTERNET_SSH_PASSPHRASE_NEEDED) {
    t_lastHostKey = connection.sftp->refusedKey();
  }
  return false;
}

// A server seen with TLS is, for the rest of the session, trusted as the system verified it:
// the session's later connections to it demand TLS, until the caller resets the trusts.
void CurlWinInet::rememberTlsSeen(HINTERNET hOpen, const ConnectionSecurity& security) {
  // Implicit TLS is left out: the caller's flag asked for it, so it says nothing of a server that
  // offers TLS on an ordinary connection.
  if (!security.tls || security.implicitTls) return;
  // Not lookUp(): the log-in has already been reported as a success, and lookUp() would replace
  // that with an error if the session was just closed.
  const auto session = std::dynamic_pointer_cast<SessionObject>(handles_.find(hOpen));
  if (!session) return;
  std::lock_guard lock(session->trustMutex);
  // try_emplace leaves an existing entry as it is, so a key the caller pinned is not overwritten.
  session->pinnedKeys.try_emplace(security.server, std::string());
}

BOOL CurlWinInet::FtpSetCurrentDirectoryA(HINTERNET hConnect, const std::string& directory) {
  if (!isSafeText(directory) || directory.empty()) return fail(ERROR_INVALID_PARAMETER);
  const auto connection = idleConnection(hConnect);
  if (!connection) return false;
  // Commands on one connection run one at a time: a call from another thread waits here until the
  // one before it is done.
  std::lock_guard lock(connection->busy);
  return report(traced(*connection, onProtocol(*connection, [&](auto& link) {
    return link.changeDirectory(directory);
  })));
}

HINTERNET CurlWinInet::FtpFindFirstFileA(HINTERNET hConnect, const std::string& searchFile,
                                         WIN32_FIND_DATA* findData, DWORD flags, DWORD_PTR) {
  if (!isSafeText(searchFile) || findData == nullptr) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto connection = idleConnection(hConnect);
  if (!connection) return 0;
  ListingResult listing;
  {
    // Held just for the fetch; the matching and the find object need no connection.
    std::lock_guard lock(connection->busy);
    const LinkListing links =
        (flags & FTP_FIND_LINKS_AS_LINKS) != 0 ? LinkListing::AsLinks : LinkListing::AsServerShows;
    listing = onProtocol(*connection, [links](auto& link) { return link.list(links); });
  }
  listing.end = traced(*connection, std::move(listing.end));
  auto find = std::make_shared<FindObject>();
  find->parent = hConnect;
  // Moved, not copied: a large folder's listing is megabytes.
  std::erase_if(listing.entries,
                [&](const ListingEntry& entry) { return !matchesPattern(searchFile, entry.name); });
  find->entries = std::move(listing.entries);
  find->end = std::move(listing.end);
  // Either the listing worked and nothing matched the pattern, or it failed without giving a
  // match. The second is reported as the server's error; the first becomes ERROR_NO_MORE_FILES,
  // with the server's reply kept.
  if (find->entries.empty()) {
    // An empty directory is no failure of the server, but no handle either.
    report(find->end.ok() ? Outcome::failure(ERROR_NO_MORE_FILES, find->end.reply) : find->end);
    return 0;
  }
  // A listing that broke off may still have entries. They are handed out first, and its failure
  // waits in `find->end` for InternetFindNextFileA; here just its reply is kept.
  t_lastResponse = find->end.reply;
  fillFindData(find->entries[0], *findData);
  // Entry 0 has just been given out. After a complete listing of three entries, two calls of
  // InternetFindNextFileA give entries 1 and 2, and the next one fails with ERROR_NO_MORE_FILES.
  find->next = 1;
  const HINTERNET handle = handles_.add(std::move(find));
  handle != 0 ? succeed() : fail(ERROR_INVALID_HANDLE);  // 0: the connection closed meanwhile
  return handle;
}

BOOL CurlWinInet::InternetFindNextFileA(HINTERNET hFind, WIN32_FIND_DATA* findData) {
  if (findData == nullptr) return fail(ERROR_INVALID_PARAMETER);
  const auto find = lookUp<FindObject>(hFind);
  if (!find) return false;
  // Guards `next`, so two threads on one find get different entries. The connection's `busy` is
  // not needed, as nothing is sent.
  std::lock_guard lock(find->busy);
  if (find->next < find->entries.size()) {
    fillFindData(find->entries[find->next++], *findData);
    return succeed();
  }
  // The end can be asked for again: `next` stays put, so each further call gives the same answer.
  if (find->end.ok()) return fail(ERROR_NO_MORE_FILES);
  return report(find->end);
}

std::shared_ptr<ConnectionObject> CurlWinInet::downloadConnection(HINTERNET hConnect,
                                                                  const std::string& remoteFile,
                                                                  const std::string& newFile) {
  if (!allSafe({&remoteFile, &newFile}) || remoteFile.empty() || newFile.empty()) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The name goes into a URL path; one that does not fit there gets ERROR_INVALID_NAME instead of
  // ERROR_INVALID_PARAMETER, before the handle is looked at.
  if (!fitsInUrlPath(remoteFile)) {
    fail(ERROR_INVALID_NAME);
    return nullptr;
  }
  return idleConnection(hConnect);
}

Durability durabilityOf(DWORD flagsAndAttributes) {
  return (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) != 0 ? Durability::WriteThrough
                                                             : Durability::Normal;
}

ExistingTarget existingTargetOf(BOOL failIfExists) {
  return failIfExists ? ExistingTarget::Keep : ExistingTarget::Replace;
}

BOOL CurlWinInet::FtpGetFileA(HINTERNET hConnect, const std::string& remoteFile,
                              const std::string& newFile, BOOL failIfExists,
                              DWORD flagsAndAttributes, DWORD flags, DWORD_PTR) {
  const auto connection = downloadConnection(hConnect, remoteFile, newFile);
  if (!connection) return false;
  DownloadTarget target;
  // The local file comes first: if it can't be opened, the call fails without a command to the
  // server, without a wait for the connection and without a line in the trace.
  const Outcome opened =
      target.open(newFile, existingTargetOf(failIfExists), durabilityOf(flagsAndAttributes));
  if (!opened.ok()) return fail(opened.error);
  const TransferType type = transferTypeOf(flags);
  std::lock_guard lock(connection->busy);
  return report(traced(*connection, onProtocol(*connection, [&](auto& link) {
    return link.retrieve(remoteFile, target, type);
  })));
}

BOOL CurlWinInet::FtpGetFileResumableA(HINTERNET hConnect, const std::string& remoteFile,
                                       const std::string& newFile, BOOL failIfExists,
                                       DWORD flagsAndAttributes, DWORD flags,
                                       const ListedFile& listed) {
  const auto connection = downloadConnection(hConnect, remoteFile, newFile);
  if (!connection) return false;
  // Taken earlier than in FtpGetFileA, because partialSource() below already uses the connection.
  std::lock_guard lock(connection->busy);
  DownloadTarget target;
  // SFTP has no ASCII mode: its files go as they are.
  const TransferType type = connection->sftp ? TransferType::Binary : transferTypeOf(flags);
  // A resume goes on from a byte count, and an ASCII transfer changes line ends: 1000 local bytes
  // with 20 LF ends stand for 1020 bytes with CR LF. So an ASCII download starts over even with
  // FTP_FLAG_RESUME.
  const bool resume = (flags & FTP_FLAG_RESUME) != 0 && type == TransferType::Binary;
  const bool fromTarget = (flags & FTP_FLAG_RESUME_TARGET) != 0;
  const PartialStart start = !resume      ? PartialStart::StartOver
                             : fromTarget ? PartialStart::FromTarget
                                          : PartialStart::Resume;
  const PartialSource source =
      onProtocol(*connection, [&](auto& link) { return link.partialSource(remoteFile, listed); });
  const Outcome opened = target.openPartial(newFile, existingTargetOf(failIfExists),
                                            durabilityOf(flagsAndAttributes), source, start);
  if (!opened.ok()) return fail(opened.error);
  const Outcome outcome = traced(*connection, onProtocol(*connection, [&](auto& link) {
    return link.retrieveResumable(remoteFile, target, type, listed);
  }));
  // Just a cancel with this flag throws the partial away. After a broken connection it is not
  // discarded here, so a later call with FTP_FLAG_RESUME can look for it.
  if (outcome.error == ERROR_INTERNET_OPERATION_CANCELLED &&
      (flags & FTP_FLAG_DISCARD_ON_CANCEL) != 0)
    target.discard();
  return report(outcome);
}

BOOL CurlWinInet::FtpFindPartialDownloadA(HINTERNET hConnect, const std::string& remoteFile,
                                          const std::string& newFile, const ListedFile& listed,
                                          PartialDownload* partial) {
  if (partial == nullptr) return fail(ERROR_INVALID_PARAMETER);
  const auto connection = downloadConnection(hConnect, remoteFile, newFile);
  if (!connection) return false;
  std::lock_guard lock(connection->busy);
  // Empty when no kept partial fits this remote file. That is told as ERROR_FILE_NOT_FOUND and is
  // not an error of the connection.
  const auto kept = usablePartial(newFile, onProtocol(*connection, [&](auto& link) {
                                    return link.partialSource(remoteFile, listed);
                                  }));
  if (!kept) return fail(ERROR_FILE_NOT_FOUND);
  *partial = PartialDownload{*kept, listed.size};
  return succeed();
}

BOOL CurlWinInet::FtpPutFileA(HINTERNET hConnect, const std::string& localFile,
                              const std::string& newRemoteFile, DWORD flags, DWORD_PTR) {
  if (!allSafe({&localFile, &newRemoteFile}) || localFile.empty() || newRemoteFile.empty()) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  if (!fitsInUrlPath(newRemoteFile)) return fail(ERROR_INVALID_NAME);
  const auto connection = idleConnection(hConnect);
  if (!connection) return false;
  // SFTP has no ASCII mode: its files go as they are.
  const TransferType type = connection->sftp ? TransferType::Binary : transferTypeOf(flags);
  UploadSource source;
  const Outcome opened = source.open(localFile, type);
  if (!opened.ok()) return fail(opened.error);
  StoreTarget target =
      (flags & FTP_FLAG_TARGET_IS_NEW) != 0 ? StoreTarget::New : StoreTarget::MayExist;
  // Shorter needs both flags and then overrides FTP_FLAG_TARGET_IS_NEW; FTP_FLAG_RESUME_TARGET
  // alone changes nothing. FTP_FLAG_RESUME alone gives Resumable mode with New or MayExist.
  if ((flags & FTP_FLAG_RESUME) != 0 && (flags & FTP_FLAG_RESUME_TARGET) != 0)
    target = StoreTarget::Shorter;
  const UploadMode mode =
      (flags & FTP_FLAG_RESUME) != 0 ? UploadMode::Resumable : UploadMode::Plain;
  std::lock_guard lock(connection->busy);
  return report(traced(*connection, onProtocol(*connection, [&](auto& link) {
    return link.store(source, newRemoteFile, type, mode, target);
  })));
}

BOOL CurlWinInet::InternetGetLastResponseInfoA(DWORD* error, char* buffer, DWORD* bufferLength) {
  // The code given is the server's, not t_lastError: after "550 No such file" it is 550, and it is
  // 0 when the reply starts with no code.
  if (error != nullptr && bufferLength != nullptr)
    *error = static_cast<DWORD>(replyCodeOf(t_lastResponse));
  // Not through fail(), which would clear the text: a caller whose buffer was too short can still
  // ask again.
  return copyResponseText(t_lastResponse, buffer, bufferLength, &t_lastError);
}

BOOL CurlWinInet::InternetCloseHandle(HINTERNET handle) {
  // The handles leave the table first, with their objects kept in `removed`. An object another
  // thread still uses outlives this call, held by that thread's shared pointer.
  const auto removed = handles_.remove(handle);
  if (removed.empty()) return fail(ERROR_INVALID_HANDLE);
  return succeed();  // `removed` goes now: connections say goodbye to their servers
}

BOOL CurlWinInet::FtpGetCurrentDirectoryA(HINTERNET hConnect, char* buffer, DWORD* length) {
  if (length == nullptr) return fail(ERROR_INVALID_PARAMETER);
  const auto connection = idleConnection(hConnect);
  if (!connection) return false;
  std::lock_guard lock(connection->busy);
  // The lambda returns a reference, but onProtocol() returns a copy; binding it to `directory`
  // keeps the copy alive to the end of the function.
  const std::string& directory = onProtocol(
      *connection, [](auto& link) -> const std::string& { return link.currentDirectory(); });
  // Counts the NUL. For "/pub" `needed` is 5: a `*length` of 4, or no buffer, fails and sets
  // `*length` to 5; a `*length` of 5 copies five bytes and sets it to 4.
  const auto needed = static_cast<DWORD>(directory.size() + 1);
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, directory.c_str(), needed);
  *length = needed - 1;
  return succeed();
}

BOOL CurlWinInet::InternetSetServerTrustA(HINTERNET hOpen, const ServerTrust& trust) {
  if (!wellFormed(trust)) return fail(ERROR_INVALID_PARAMETER);
  const auto session = lookUp<SessionObject>(hOpen);
  if (!session) return false;
  std::lock_guard lock(session->trustMutex);
  // Replaces an earlier trust for this server, also one that rememberTlsSeen() left. Connections
  // already logged in keep the settings they were made with.
  session->pinnedKeys[trust.server] = trust.pinnedKey;
  return succeed();
}

// One swap under the lock: a connect meanwhile sees the old trusts or the new, never none.
BOOL CurlWinInet::InternetResetServerTrustsA(HINTERNET hOpen,
                                             const std::vector<ServerTrust>& trusts) {
  // One malformed trust refuses the whole list before anything changes.
  if (!std::all_of(trusts.begin(), trusts.end(), wellFormed)) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  const auto session = lookUp<SessionObject>(hOpen);
  if (!session) return false;
  // Filled before the lock is taken, and declared before it, so that after the swap the old map is
  // freed with the lock already released. A server listed twice keeps its last key.
  decltype(session->pinnedKeys) keys;
  for (const ServerTrust& trust : trusts) keys[trust.server] = trust.pinnedKey;
  std::lock_guard lock(session->trustMutex);
  session->pinnedKeys.swap(keys);
  return succeed();
}

BOOL CurlWinInet::InternetGetServerCertificateA(ServerCertificate* certificate) {
  if (certificate == nullptr) return fail(ERROR_INVALID_PARAMETER);
  // Kept when this thread's latest InternetConnectA was refused over the certificate; reading it
  // does not use it up.
  if (!t_lastCertificate) return fail(ERROR_FILE_NOT_FOUND);
  *certificate = *t_lastCertificate;
  return succeed();
}

BOOL CurlWinInet::InternetGetConnectionSecurityA(HINTERNET hConnect, ConnectionSecurity* security) {
  if (security == nullptr) return fail(ERROR_INVALID_PARAMETER);
  // lookUp(), not idleConnection(): the answer is also given while a listing is open or a transfer
  // runs.
  const auto connection = lookUp<ConnectionObject>(hConnect);
  if (!connection) return false;
  // Fixed at log-in: no lock needed.
  *security = onProtocol(*connection, [](auto& link) { return link.security(); });
  return succeed();
}

// Never waits for the connection: a keep-alive is pointless while anything else uses it.
BOOL CurlWinInet::FtpKeepAliveA(HINTERNET hConnect, DWORD quietMilliseconds) {
  const auto connection = idleConnection(hConnect);
  if (!connection) return false;
  std::unique_lock lock(connection->busy, std::try_to_lock);
  if (!lock.owns_lock()) return fail(ERROR_FTP_TRANSFER_IN_PROGRESS);
  return report(traced(*connection, onProtocol(*connection, [quietMilliseconds](auto& link) {
    return link.keepAlive(std::chrono::milliseconds(quietMilliseconds));
  })));
}

BOOL CurlWinInet::FtpGetUploadLeftoverA(HINTERNET hConnect, std::string* temporaryFile) {
  if (temporaryFile == nullptr) return fail(ERROR_INVALID_PARAMETER);
  const auto connection = idleConnection(hConnect);
  if (!connection) return false;
  std::lock_guard lock(connection->busy);
  *temporaryFile = onProtocol(*connection, [](auto& link) { return link.uploadLeftover(); });
  return temporaryFile->empty() ? fail(ERROR_FILE_NOT_FOUND) : succeed();
}

// Names are checked before anything is sent: none empty, none with CR, LF or NUL. Each
// protocol has its own commands: FTP's MKD, DELE, ..., SFTP's quote commands mkdir, rm, ...
template <typename Step>
BOOL CurlWinInet::manage(HINTERNET hConnect, std::initializer_list<const std::string*> names,
                         Step step) {
  const bool named =
      std::none_of(names.begin(), names.end(), [](const std::string* n) { return n->empty(); });
  if (!allSafe(names) || !named) return fail(ERROR_INVALID_PARAMETER);
  const auto connection = idleConnection(hConnect);
  if (!connection) return false;
  std::lock_guard lock(connection->busy);
  // `step` is a generic lambda, so each engine's own method of that name runs; a new command here
  // needs its method in both engines.
  return report(traced(*connection, onProtocol(*connection, step)));
}

BOOL CurlWinInet::FtpCreateDirectoryA(HINTERNET hConnect, const std::string& directory) {
  return manage(hConnect, {&directory}, [&](auto& link) { return link.makeDirectory(directory); });
}

BOOL CurlWinInet::FtpRemoveDirectoryA(HINTERNET hConnect, const std::string& directory) {
  return manage(hConnect, {&directory},
                [&](auto& link) { return link.removeDirectory(directory); });
}

BOOL CurlWinInet::FtpDeleteFileA(HINTERNET hConnect, const std::string& fileName) {
  return manage(hConnect, {&fileName}, [&](auto& link) { return link.deleteFile(fileName); });
}

BOOL CurlWinInet::FtpRenameFileA(HINTERNET hConnect, const std::string& existing,
                                 const std::string& newName) {
  // The braces hold addresses of the caller's strings, which live until manage() returns. Both
  // names are checked, so a bad new name also stops the rename before anything is sent.
  return manage(hConnect, {&existing, &newName},
                [&](auto& link) { return link.rename(existing, newName); });
}

BOOL CurlWinInet::FtpSetPermissionsA(HINTERNET hConnect, const std::string& path, DWORD mode) {
  // 07777 covers the nine rwx bits and setuid, setgid and sticky. 0644 passes; 0100644, a mode
  // with the file type still in it as stat gives it, is refused.
  if (mode > 07777) return fail(ERROR_INVALID_PARAMETER);
  return manage(hConnect, {&path}, [&](auto& link) { return link.setPermissions(path, mode); });
}

BOOL CurlWinInet::InternetSetSshFilesA(HINTERNET hOpen, const SshFiles& files) {
  const bool safe = isSafeText(files.knownHosts) && isSafeText(files.userKnownHosts) &&
                    std::all_of(files.privateKeys.begin(), files.privateKeys.end(),
                                [](const std::string& key) { return isSafeText(key); });
  if (!safe) return fail(ERROR_INVALID_PARAMETER);
  const auto session = lookUp<SessionObject>(hOpen);
  if (!session) return false;
  std::lock_guard lock(session->trustMutex);
  // Replaces the former set as a whole; nothing is merged. logIn() copies it, so the next SFTP
  // log-in uses it and open connections do not change.
  session->sshFiles = files;
  return succeed();
}

BOOL CurlWinInet::InternetSetKeyPassphraseA(HINTERNET hOpen, const std::string& keyFile,
                                            const std::string& passphrase) {
  if (!allSafe({&keyFile, &passphrase}) || keyFile.empty()) return fail(ERROR_INVALID_PARAMETER);
  const auto session = lookUp<SessionObject>(hOpen);
  if (!session) return false;
  std::lock_guard lock(session->trustMutex);
  // An empty passphrase means to forget the one kept for this key file.
  if (passphrase.empty()) {
    session->passphrases.erase(keyFile);
  } else {
    session->passphrases[keyFile] = passphrase;
  }
  return succeed();
}

BOOL CurlWinInet::InternetGetServerHostKeyA(ServerHostKey* key) {
  if (key == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (!t_lastHostKey) return fail(ERROR_FILE_NOT_FOUND);
  *key = *t_lastHostKey;
  return succeed();
}

}  // namespace

// Each shorter form adds one default and calls the next, so the last one alone creates the object.
std::unique_ptr<WinInet> makeCurlWinInet() {
  return makeCurlWinInet(EngineTimeouts{});
}

std::unique_ptr<WinInet> makeCurlWinInet(const EngineTimeouts& timeouts) {
  return makeCurlWinInet(timeouts, nullptr);
}

std::unique_ptr<WinInet> makeCurlWinInet(const EngineTimeouts& timeouts, TraceSink trace) {
  return makeCurlWinInet(timeouts, std::move(trace), EngineLimits{});
}

std::unique_ptr<WinInet> makeCurlWinInet(const EngineTimeouts& timeouts, TraceSink trace,
                                         const EngineLimits& limits) {
  return std::make_unique<CurlWinInet>(timeouts, std::move(trace), limits);
}

}  // namespace inet
