// Moves a folder with the batch engine, as the window's Download and Upload do: prints the
// wall time from the first command to the last file, the files moved, and the peak memory
// above the logged-in idle program.
//
//   bench_batch down|up SERVER USER PASSWORD REMOTE_FOLDER LOCAL_FOLDER CONNECTIONS
//
// down: REMOTE_FOLDER (a server path in full) into LOCAL_FOLDER; up: LOCAL_FOLDER into the
// server folder REMOTE_FOLDER. Exit status 1 when anything failed.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <string>

#include "platform/inet/curl_wininet.h"
#include "session/server_field.h"
#include "transfer/batch_engine.h"

namespace {

long peakKibibytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s down|up SERVER USER PASSWORD REMOTE LOCAL CONNECTIONS\n",
                 argv[0]);
    return 2;
  }
  QCoreApplication application(argc, argv);
  const bool down = std::string(argv[1]) == "down";
  QElapsedTimer clock;
  clock.start();
  auto inet = inet::makeCurlWinInet();
  const inet::HINTERNET session =
      inet->InternetOpenA("Vantreo", inet::INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  const inet::HINTERNET connection =
      inet->InternetConnectA(session, argv[2], 0, argv[3], argv[4], inet::INTERNET_SERVICE_FTP,
                             inet::INTERNET_FLAG_PASSIVE, 0);
  if (connection == 0) {
    std::fprintf(stderr, "connect failed: %u\n", inet->GetLastError());
    return 1;
  }
  const long idle = peakKibibytes();
  transfer::BatchEngine batch(*inet);
  transfer::BatchRequest request;
  request.direction = down ? transfer::Direction::Download : transfer::Direction::Upload;
  request.sources.push_back({down ? argv[5] : argv[6], true, std::nullopt, std::nullopt, {}});
  request.targetFolder = down ? argv[6] : argv[5];
  const transfer::ConnectionFacts facts{
      session, connection,
      session::connectionOf(session::parseServerField(QString::fromLocal8Bit(argv[2])),
                            QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), true),
      "/"};
  QObject::connect(&batch, &transfer::BatchEngine::finished, &application, &QCoreApplication::quit);
  batch.start(request, facts, transfer::BatchSettings{std::stoi(argv[7])});
  application.exec();
  const transfer::BatchSummary& summary = batch.summary();
  for (const auto& problem : summary.problems) {
    std::fprintf(stderr, "%s: %s\n", problem.path.c_str(), problem.reason.c_str());
  }
  std::printf("seconds %.3f files %lld problems %zu peak_kib %ld idle_kib %ld\n",
              clock.elapsed() / 1000.0, static_cast<long long>(summary.filesTransferred),
              summary.problems.size(), peakKibibytes(), idle);
  inet->InternetCloseHandle(session);
  return summary.problems.empty() ? 0 : 1;
}
