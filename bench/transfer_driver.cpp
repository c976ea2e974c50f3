// Moves one file with the production FTP library, calling it as the window's Get and Put do.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/inet/curl_wininet.h"
#include "platform/inet/wininet_helpers.h"

namespace {

using namespace inet;

// get: server file -> local path; put: local path -> server file; idle: log in and change
// directory only, the baseline for memory. With a pin ("sha256//..."), over explicit TLS.
// resume-get: the window's Get of a listed file, which keeps what arrived and, when the
// connection drops, connects again and goes on from there.
struct Job {
  std::string mode;
  std::string server;  // "127.0.0.1:PORT", as typed in the window
  std::string user;
  std::string password;
  std::string directory;
  std::string remoteName;
  std::string localPath;
  std::string pin;  // the server's public key as the window pins it after Yes; empty: none
};

int usage() {
  std::fprintf(
      stderr,
      "usage: bench_transfer get|put|idle|resume-get SERVER USER PASSWORD DIRECTORY REMOTE_NAME "
      "LOCAL_PATH [PIN]\n");
  return 2;
}

// SFTP instead of FTP when VANTREO_BENCH_SSH_KNOWN_HOSTS names the server's known_hosts file;
// VANTREO_BENCH_SSH_KEY then names the private key that logs in.
std::optional<SshFiles> sshFiles() {
  const char* knownHosts = std::getenv("VANTREO_BENCH_SSH_KNOWN_HOSTS");
  const char* key = std::getenv("VANTREO_BENCH_SSH_KEY");
  if (knownHosts == nullptr || key == nullptr) return std::nullopt;
  return SshFiles{knownHosts, "", {key}};
}

int failed(WinInet& library, const char* call) {
  const DWORD error = library.GetLastError();
  char reply[1024] = {};
  DWORD replyError = 0;
  DWORD length = sizeof reply;
  if (!library.InternetGetLastResponseInfoA(&replyError, reply, &length)) reply[0] = '\0';
  std::fprintf(stderr, "%s failed: error %u\n%s\n", call, static_cast<unsigned>(error), reply);
  return 1;
}

// A TLS row measured in clear would be worthless: a pinned job checks the protection first.
bool protectedAsAsked(WinInet& library, HINTERNET connection, const Job& job) {
  ConnectionSecurity security;
  if (job.pin.empty()) return true;
  return library.InternetGetConnectionSecurityA(connection, &security) && security.tls &&
         security.pinned;
}

// The file as the folder lists it, as the window's node knows it.
std::optional<ListedFile> listedFile(WinInet& library, HINTERNET connection,
                                     const std::string& name) {
  FolderEntries entries(library, connection);
  const std::optional<WIN32_FIND_DATA> record = entries.find(name);
  if (!record) return std::nullopt;
  return ListedFile{sizeOf(*record), {}};
}

int resumableGet(WinInet& library, HINTERNET connection, const Job& job) {
  const auto listed = listedFile(library, connection, job.remoteName);
  if (!listed) return failed(library, "FtpFindFirstFile");
  if (!library.FtpGetFileResumableA(connection, job.remoteName, job.localPath, false,
                                    FILE_FLAG_WRITE_THROUGH, FTP_TRANSFER_TYPE_BINARY, *listed))
    return failed(library, "FtpGetFileResumable");
  return 0;
}

// The window's Get: change to the node's folder, then copy write-through in binary.
// Put: the same change, then store under the local file's name.
int transfer(WinInet& library, HINTERNET connection, const Job& job) {
  if (!protectedAsAsked(library, connection, job)) {
    std::fprintf(stderr, "the connection is not protected by the pinned key\n");
    return 1;
  }
  if (!library.FtpSetCurrentDirectoryA(connection, job.directory))
    return failed(library, "FtpSetCurrentDirectory");
  if (job.mode == "resume-get") return resumableGet(library, connection, job);
  if (job.mode == "get" &&
      !library.FtpGetFileA(connection, job.remoteName, job.localPath, false,
                           FILE_FLAG_WRITE_THROUGH, FTP_TRANSFER_TYPE_BINARY, 0)) {
    return failed(library, "FtpGetFile");
  }
  if (job.mode == "put" && !library.FtpPutFileA(connection, job.localPath, job.remoteName,
                                                FTP_TRANSFER_TYPE_BINARY, 0)) {
    return failed(library, "FtpPutFile");
  }
  return 0;
}

int run(const Job& job) {
  const std::unique_ptr<WinInet> library = makeCurlWinInet();
  const HINTERNET session =
      library->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, std::string(), std::string(), 0);
  if (session == 0) return failed(*library, "InternetOpen");
  // As the window applies a saved pin: before the connect, so that no question is needed.
  if (!job.pin.empty() && !library->InternetSetServerTrustA(session, {job.server, job.pin}))
    return failed(*library, "InternetSetServerTrust");
  DWORD flags = INTERNET_FLAG_PASSIVE;
  if (const auto files = sshFiles()) {
    if (!library->InternetSetSshFilesA(session, *files)) return failed(*library, "SshFiles");
    flags = INTERNET_FLAG_SFTP;
  }
  const HINTERNET connection =
      library->InternetConnectA(session, job.server, INTERNET_INVALID_PORT_NUMBER, job.user,
                                job.password, INTERNET_SERVICE_FTP, flags, 0);
  if (connection == 0) {
    failed(*library, "InternetConnect");
    library->InternetCloseHandle(session);
    return 1;
  }
  const int status = transfer(*library, connection, job);
  library->InternetCloseHandle(connection);
  library->InternetCloseHandle(session);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8 && argc != 9) return usage();
  const Job job{argv[1], argv[2], argv[3], argv[4],
                argv[5], argv[6], argv[7], argc == 9 ? argv[8] : ""};
  if (job.mode != "get" && job.mode != "put" && job.mode != "idle" && job.mode != "resume-get")
    return usage();
  return run(job);
}
