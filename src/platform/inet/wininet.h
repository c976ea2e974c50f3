// The FTP library interface the window talks to, shaped after WinInet's ANSI functions.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace inet {

using HINTERNET = std::uint32_t;  // opaque handle, 0 = none or failure
using DWORD = std::uint32_t;
using DWORD_PTR = std::uint64_t;
using INTERNET_PORT = std::uint16_t;
using BOOL = bool;

constexpr DWORD MAX_PATH = 260;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY = 4;
constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
constexpr DWORD INTERNET_SERVICE_FTP = 1;
constexpr DWORD INTERNET_FLAG_PASSIVE = 0x08000000;
// FTP over implicit TLS (ftps://); port 0 then means 990.
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr INTERNET_PORT INTERNET_DEFAULT_FTPS_PORT = 990;
// Ours: SFTP (files over SSH, sftp://) rather than FTP, with INTERNET_SERVICE_FTP; port 0
// then means 22. The same calls work on the connection; transfers are always binary.
constexpr DWORD INTERNET_FLAG_SFTP = 0x00000008;
constexpr INTERNET_PORT INTERNET_DEFAULT_SSH_PORT = 22;
constexpr DWORD FTP_TRANSFER_TYPE_ASCII = 1;
constexpr DWORD FTP_TRANSFER_TYPE_BINARY = 2;
// Ours, for FtpPutFileA: the caller's listing of the folder shows no file of that name, so the
// upload goes straight to it rather than through a temporary name and a rename (a round trip
// less); an upload that breaks off is deleted.
constexpr DWORD FTP_FLAG_TARGET_IS_NEW = 0x00010000;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
// Ours, for FtpFindFirstFileA: links are listed as links (FILE_ATTRIBUTE_REPARSE_POINT), never
// as what they point to. Some servers' MLSD shows a link to a folder as the folder itself; such
// a folder is then read with LIST, after a CWD.
constexpr DWORD FTP_FIND_LINKS_AS_LINKS = 0x00000004;

// Error codes, with WinInet's and Win32's values.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_INTERNET_OUT_OF_HANDLES = 12001;
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_LOGIN_FAILURE = 12015;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_FTP_TRANSFER_IN_PROGRESS = 12110;
// The server's certificate is neither verified by the system's store nor pinned; nothing but
// AUTH TLS was sent. InternetGetServerCertificateA gives the certificate.
constexpr DWORD ERROR_INTERNET_SEC_CERT_ERRORS = 12055;
// The TLS handshake failed (a server that speaks no TLS on an ftps:// port, say).
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
// Ours, beyond WinInet's range: the server's key is not the one pinned for it; nothing but
// AUTH TLS was sent. InternetGetServerCertificateA gives the certificate it showed.
constexpr DWORD ERROR_INTERNET_SEC_CERT_PIN_MISMATCH = 12901;
// Ours: the server refused AUTH TLS where TLS is required (it was used with TLS before).
constexpr DWORD ERROR_INTERNET_TLS_NOT_OFFERED = 12902;
// Ours: the SSH server's host key is in neither known_hosts file; nothing was sent to log in.
// InternetGetServerHostKeyA gives the key.
constexpr DWORD ERROR_INTERNET_SSH_HOST_KEY_UNKNOWN = 12903;
// Ours: a known_hosts file holds another key of this type for the server; nothing was sent to
// log in. InternetGetServerHostKeyA gives the key shown and the file and line that differ.
constexpr DWORD ERROR_INTERNET_SSH_HOST_KEY_CHANGED = 12904;
// Ours: the log-in was refused, and a private key of the user's that has a passphrase was left
// out for want of it. InternetGetServerHostKeyA's keyNeedingPassphrase names the key file.
constexpr DWORD ERROR_INTERNET_SSH_PASSPHRASE_NEEDED = 12905;

struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};

constexpr DWORD kNoUnixMode = 0xFFFFFFFF;

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD dwReserved0 = 0;
  DWORD dwReserved1 = 0;
  char cFileName[MAX_PATH] = {};
  char cAlternateFileName[14] = {};
  // The name byte for byte as the server listed it, of any length and with any byte in it;
  // cFileName holds it cut to MAX_PATH - 1 bytes, as Windows would.
  std::string fullName;
  // Ours: where a link leads, as the server listed it (`name -> target`); empty when unknown.
  std::string linkTarget;
  // Ours: the server's identity of what the entry names (MLSD's "unique" fact), hashed; the same
  // folder reached through a link has the same identity. 0 when the server gives none.
  std::uint64_t identity = 0;
  // Ours: what a Unix-style listing tells besides; empty, or kNoUnixMode, where it did not.
  std::string owner;
  std::string group;
  DWORD unixMode = kNoUnixMode;  // permission bits, 0 to 07777
};

// What the caller trusts for one server, as InternetConnectA names it ("host:port", "[v6]:port").
// A server with a trust is always used with TLS, never in clear.
struct ServerTrust {
  std::string server;
  // "sha256//<base64 of the SHA-256 of the public key's DER>": only this key is accepted, and
  // the certificate needs no other check. Empty: the system's store must verify the
  // certificate for the host name.
  std::string pinnedKey;
};

// The certificate a server showed when it could not be verified.
struct ServerCertificate {
  std::string server;                 // "host:port", as in ServerTrust
  std::string host;                   // the name the certificate should carry
  std::vector<std::string> chainPem;  // the server's own certificate first
};

struct ConnectionSecurity {
  std::string server;  // "host:port", as in ServerTrust
  bool tls = false;    // control and data connections are protected
  bool implicitTls = false;
  bool pinned = false;  // trusted by the pinned key rather than by the system's store
  // The log-in and commands are protected, but the server refused TLS for the files (PROT P):
  // they travel in clear. `tls` is false then.
  bool commandsOnly = false;
  bool ssh = false;              // SFTP: everything travels inside SSH
  std::string hostKeyType = {};  // SFTP: the server's host key's type, "ssh-ed25519" say
};

// Ours: the files SFTP connects use (InternetSetSshFilesA). Paths as open() takes them.
struct SshFiles {
  std::string knownHosts;      // the program's own, OpenSSH's format; only the caller writes it
  std::string userKnownHosts;  // OpenSSH's ~/.ssh/known_hosts: read, never written
  std::vector<std::string> privateKeys;  // tried in this order (~/.ssh/id_ed25519, ...)
};

// The SSH host key the last InternetConnectA of the calling thread refused, or the key file
// that wanted its passphrase.
struct ServerHostKey {
  std::string server;  // "host:port", as in ServerTrust
  std::string host;
  INTERNET_PORT port = 0;
  std::string keyType;      // as OpenSSH names it: "ssh-ed25519", "ecdsa-sha2-nistp256", ...
  std::string keyBase64;    // the key's blob as a known_hosts line holds it
  std::string fingerprint;  // "SHA256:" + base64 of the blob's SHA-256, without padding
  // ERROR_INTERNET_SSH_HOST_KEY_CHANGED: the file and 1-based line that hold the other key.
  std::string knownHostsFile;
  int knownHostsLine = 0;
  // ERROR_INTERNET_SSH_PASSPHRASE_NEEDED: the private key file.
  std::string keyNeedingPassphrase;
};

// Our addition to WinInet's shape: another thread follows the calls of the thread that set it
// and can cancel them. A cancelled call fails with ERROR_INTERNET_OPERATION_CANCELLED within
// about a second, in any state. Counts are what is known so far; a total of -1 is unknown.
struct CallMonitor {
  std::atomic<bool> cancelled{false};
  std::atomic<std::int64_t> bytesDone{0};
  std::atomic<std::int64_t> bytesTotal{-1};
  std::atomic<std::int64_t> entriesRead{0};
  // For work made of many calls, such as a folder deleted item by item: set by that work, never
  // by the library.
  std::atomic<std::int64_t> itemsDone{0};
  std::atomic<std::int64_t> itemsTotal{0};
  // A transfer that went on from where an earlier one broke off counts from there.
  std::atomic<std::int64_t> bytesBefore{0};
  // All the bytesBefore of the transfers since its user last set it to 0, which the library
  // never does: work made of many transfers leaves them out of its rate.
  std::atomic<std::int64_t> bytesKept{0};
  // The connection dropped and the transfer is tried again: the attempt under way after the
  // first (1 to kTransferRetries), 0 while none is.
  std::atomic<int> retry{0};
};

// Ours: how often a transfer whose connection dropped is tried again.
constexpr int kTransferRetries = 3;

// Ours: a remote file as its folder's listing showed it. A partial download is kept against it
// and goes on only for the same file: same server, path, size and date.
struct ListedFile {
  std::uint64_t size = 0;
  std::optional<std::int64_t> modified;  // seconds since 1970, UTC
};

// Ours: what an earlier download of a file kept, beside its target.
struct PartialDownload {
  std::uint64_t received = 0;
  std::uint64_t size = 0;  // the whole file's, as listed
};

// Ours, in the flags of FtpGetFileResumableA and FtpPutFileA beside the transfer type: go on
// from what an earlier transfer of the same file left, where it left one. A bit of its own:
// FtpPutFileA takes it together with FTP_FLAG_TARGET_IS_NEW.
constexpr DWORD FTP_FLAG_RESUME = 0x00020000;
// Ours, with FTP_FLAG_RESUME: where no earlier transfer of ours left anything, go on from the
// existing target itself when it is shorter than the source (one another program left short).
// A download copies the target's bytes into its partial file, so the target stays as it is
// until the whole file is checked; an upload appends to the target on the server (APPE, or
// SFTP's append), after checking that the target holds the start of the file where the server
// can say (over SFTP it can't: its size alone decides).
constexpr DWORD FTP_FLAG_RESUME_TARGET = 0x00040000;
// Ours, in the flags of FtpGetFileResumableA: a cancel throws away what arrived rather than
// keeping it for later, so that work the user called off leaves nothing behind. A drop still
// keeps it.
constexpr DWORD FTP_FLAG_DISCARD_ON_CANCEL = 0x00080000;

// InternetGetLastResponseInfoA's copy of `text`: with room, the text (NUL-terminated when
// there is room for the NUL) and true; without, false with *lastError 122 and the length
// needed. *lastError is 0 on success, 87 without a length.
inline BOOL copyResponseText(const std::string& text, char* buffer, DWORD* bufferLength,
                             DWORD* lastError) {
  if (bufferLength == nullptr) {
    *lastError = ERROR_INVALID_PARAMETER;
    return false;
  }
  const auto length = static_cast<DWORD>(text.size());
  if (buffer == nullptr || *bufferLength < length) {
    *bufferLength = length;
    *lastError = ERROR_INSUFFICIENT_BUFFER;
    return false;
  }
  std::memcpy(buffer, text.data(), length);
  if (*bufferLength > length) buffer[length] = '\0';  // never past the given length
  *bufferLength = length;
  *lastError = ERROR_SUCCESS;
  return true;
}

// Texts are 8-bit strings in the locale's encoding. They are std::string rather than char
// pointers so that an embedded NUL reaches the library and can be refused there. An empty
// proxy or bypass text means none.
class WinInet {
 public:
  virtual ~WinInet() = default;

  virtual HINTERNET InternetOpenA(const std::string& agent, DWORD accessType,
                                  const std::string& proxy, const std::string& proxyBypass,
                                  DWORD flags) = 0;
  virtual HINTERNET InternetConnectA(HINTERNET hOpen, const std::string& serverName,
                                     INTERNET_PORT serverPort, const std::string& userName,
                                     const std::string& password, DWORD service, DWORD flags,
                                     DWORD_PTR context) = 0;
  virtual BOOL FtpSetCurrentDirectoryA(HINTERNET hConnect, const std::string& directory) = 0;
  virtual HINTERNET FtpFindFirstFileA(HINTERNET hConnect, const std::string& searchFile,
                                      WIN32_FIND_DATA* findData, DWORD flags,
                                      DWORD_PTR context) = 0;
  virtual BOOL InternetFindNextFileA(HINTERNET hFind, WIN32_FIND_DATA* findData) = 0;
  virtual BOOL FtpGetFileA(HINTERNET hConnect, const std::string& remoteFile,
                           const std::string& newFile, BOOL failIfExists, DWORD flagsAndAttributes,
                           DWORD flags, DWORD_PTR context) = 0;
  // With FTP_FLAG_RESUME in `flags` (ours): an upload whose connection drops leaves its
  // temporary file on the server, is tried again (kTransferRetries times), and the next Put of
  // the same local file to the same name goes on from what that file holds, over FTP and SFTP
  // alike. SFTP offers no checksum of a range: there what a temporary file or a shorter target
  // holds is taken for the start of the file by its size alone (as over FTP from a server
  // without HASH and RANG), and one longer than the file is deleted and the upload starts over.
  virtual BOOL FtpPutFileA(HINTERNET hConnect, const std::string& localFile,
                           const std::string& newRemoteFile, DWORD flags, DWORD_PTR context) = 0;
  // Ours: FtpGetFileA for a file known from its folder's listing. A download that breaks off
  // or is cancelled keeps what arrived in a hidden file beside `newFile`, named after it, with
  // `listed` and the server beside it; one whose connection drops is tried again
  // (kTransferRetries times) from where it broke. With FTP_FLAG_RESUME in `flags` it goes on
  // from the partial file an earlier one kept for this remote file; without, it starts over.
  // The file replaces `newFile` only once whole and checked: its size against `listed`, and
  // the server's checksum where it offers one (over SFTP, never: the size alone).
  virtual BOOL FtpGetFileResumableA(HINTERNET hConnect, const std::string& remoteFile,
                                    const std::string& newFile, BOOL failIfExists,
                                    DWORD flagsAndAttributes, DWORD flags,
                                    const ListedFile& listed) = 0;
  // Ours: true, with what it holds, when a partial download of `remoteFile` as `listed` is kept
  // for `newFile`. One for that target older than a week, or of the same remote path with
  // another size or date, is deleted; false with ERROR_FILE_NOT_FOUND then and when none is.
  virtual BOOL FtpFindPartialDownloadA(HINTERNET hConnect, const std::string& remoteFile,
                                       const std::string& newFile, const ListedFile& listed,
                                       PartialDownload* partial) = 0;
  // First call with buffer null (or too small): false, error 122, *bufferLength = the text's
  // length without its NUL. With room for the text: the text, NUL-terminated when there is
  // room for the NUL, and *bufferLength = the text's length.
  virtual BOOL InternetGetLastResponseInfoA(DWORD* error, char* buffer, DWORD* bufferLength) = 0;
  virtual BOOL InternetCloseHandle(HINTERNET handle) = 0;
  // *length is the buffer's size including the NUL; too small: false, error 122 and *length
  // set to the size needed. On success *length is the text's length without the NUL.
  virtual BOOL FtpGetCurrentDirectoryA(HINTERNET hConnect, char* buffer, DWORD* length) = 0;
  // Trusts for InternetConnectA on this session; one per server, a later one replaces it.
  virtual BOOL InternetSetServerTrustA(HINTERNET hOpen, const ServerTrust& trust) = 0;
  // Ours: the session's trusts become exactly these (a later one for a server replaces an
  // earlier one); a server left out loses its trust for the connects that follow. Nothing
  // changes when one of them is malformed (ERROR_INVALID_PARAMETER).
  virtual BOOL InternetResetServerTrustsA(HINTERNET hOpen,
                                          const std::vector<ServerTrust>& trusts) = 0;
  // The certificate that made the calling thread's last InternetConnectA fail with
  // ERROR_INTERNET_SEC_CERT_ERRORS or ERROR_INTERNET_SEC_CERT_PIN_MISMATCH; false with
  // ERROR_FILE_NOT_FOUND when there is none.
  virtual BOOL InternetGetServerCertificateA(ServerCertificate* certificate) = 0;
  virtual BOOL InternetGetConnectionSecurityA(HINTERNET hConnect, ConnectionSecurity* security) = 0;
  // Ours: the temporary file (its path as the server was given it) that the connection's last
  // FtpPutFileA left on the server because the server refused to delete it; false with
  // ERROR_FILE_NOT_FOUND when that upload left none. A Put that succeeded can leave one, on a
  // server that takes uploads but neither renames nor deletes.
  virtual BOOL FtpGetUploadLeftoverA(HINTERNET hConnect, std::string* temporaryFile) = 0;
  // Paths are relative to the connection's current folder or absolute, sent byte for byte; a
  // relative one is sent in full below the current folder. A refusal fails with
  // ERROR_INTERNET_EXTENDED_ERROR and the server's reply as the last response; an empty path
  // or one with CR, LF or NUL with ERROR_INVALID_PARAMETER, before anything is sent.
  virtual BOOL FtpCreateDirectoryA(HINTERNET hConnect, const std::string& directory) = 0;
  virtual BOOL FtpRemoveDirectoryA(HINTERNET hConnect, const std::string& directory) = 0;
  virtual BOOL FtpDeleteFileA(HINTERNET hConnect, const std::string& fileName) = 0;
  virtual BOOL FtpRenameFileA(HINTERNET hConnect, const std::string& existing,
                              const std::string& newName) = 0;
  // Ours: SITE CHMOD with `mode` (0-07777) written in octal. A server without SITE CHMOD
  // refuses it as any other command it does not know: ERROR_INTERNET_EXTENDED_ERROR with its
  // reply (500, 502 or 504). Over SFTP these five calls are SFTP's own requests (libcurl's
  // quote commands mkdir, rmdir, rm, rename, chmod); a refusal gives libcurl's text.
  virtual BOOL FtpSetPermissionsA(HINTERNET hConnect, const std::string& path, DWORD mode) = 0;
  // Ours: keeps the server from ending an idle connection. Sends a NOOP when the connection has
  // been quiet for `quietMilliseconds` at least, and nothing when it was used since. Never waits
  // for another call: while one uses the connection, or a listing is open, it fails at once
  // with ERROR_FTP_TRANSFER_IN_PROGRESS. A connection the server already closed is left as it
  // is (ERROR_INTERNET_CONNECTION_ABORTED): the next call connects and logs in anew. May be
  // called from any thread; it takes a few seconds at most, and a monitor's cancel ends it.
  // Over SFTP it sends nothing and succeeds.
  virtual BOOL FtpKeepAliveA(HINTERNET hConnect, DWORD quietMilliseconds) = 0;
  // Ours: the files the session's SFTP connects read; without them every host key is unknown
  // and only the password and the SSH agent log in.
  virtual BOOL InternetSetSshFilesA(HINTERNET hOpen, const SshFiles& files) = 0;
  // Ours: the passphrase of one private key for the session's connects, kept in memory only;
  // an empty one forgets it.
  virtual BOOL InternetSetKeyPassphraseA(HINTERNET hOpen, const std::string& keyFile,
                                         const std::string& passphrase) = 0;
  // Ours: after InternetConnectA failed with ERROR_INTERNET_SSH_HOST_KEY_UNKNOWN, _CHANGED or
  // _PASSPHRASE_NEEDED on the calling thread; false with ERROR_FILE_NOT_FOUND otherwise.
  virtual BOOL InternetGetServerHostKeyA(ServerHostKey* key) = 0;
  // The last error of the calling thread's previous call.
  virtual DWORD GetLastError() = 0;
  // Follows the calling thread's next calls with `monitor` (null: none); it must outlive them.
  virtual void SetCallMonitor(CallMonitor* monitor) = 0;
};

}  // namespace inet
