// Lists one folder of a million entries with the production FTP library, as the window does,
// and prints the peak memory of the process before and after.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/inet/curl_wininet.h"
#include "support/ftp_server.h"

namespace {

// ru_maxrss is a high-water mark, in KiB on Linux, and never falls. The difference of two readings
// is therefore how far the peak rose between them, and 0 if the later work stayed below the
// earlier peak.
long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  using namespace inet;
  const auto root = std::filesystem::temp_directory_path() / "vantreo-bench-million";
  std::filesystem::create_directories(root);
  testsupport::ServerOptions options;
  options.faults = {"million-entries"};
  std::string whyNot;
  auto server =
      testsupport::FtpServer::start(testsupport::ServerKind::Scripted, root, options, &whyNot);
  if (!server) return std::fprintf(stderr, "no server: %s\n", whyNot.c_str()), 1;
  auto library = makeCurlWinInet();
  const HINTERNET session = library->InternetOpenA("bench", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  const HINTERNET connection =
      library->InternetConnectA(session, server->serverText(), 0, server->user(),
                                server->password(), INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
  // Read after the login, so that the cost of the library, the session and the connection is in
  // the baseline and not in the listing's growth.
  const long idle = peakKiB();
  const auto start = std::chrono::steady_clock::now();
  WIN32_FIND_DATA record;
  std::size_t count = 0;
  const HINTERNET find = library->FtpFindFirstFileA(connection, "*.*", &record, 0, 0);
  if (find != 0) {
    // The first find has already filled one record, so it is counted before the next is asked for.
    // If that find fails, count stays 0 and the exit status is 1.
    do ++count;
    while (library->InternetFindNextFileA(find, &record));
    library->InternetCloseHandle(find);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("entries %zu, %.2f s, peak before %ld KiB, peak after %ld KiB (+%ld KiB)\n", count,
              seconds, idle, peakKiB(), peakKiB() - idle);
  library->InternetCloseHandle(session);
  std::filesystem::remove_all(root);
  return count == 1'000'000 ? 0 : 1;
}
