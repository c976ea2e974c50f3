// The library as the window sees it through the worker: each call's last error and reply are
// the ones its worker thread saw, served with the library's two-call length protocol.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <thread>

#include "progress/worker_wininet.h"
#include "support/fake_wininet.h"

namespace {

using namespace inet;

TEST(WorkerWinInet, ServesTheFailedCallsErrorAndReplyOnTheWindowsThread) {
  FakeWinInet library;
  library.refusedDirectories = {"/gone"};
  library.lastResponse = "550 /gone: No such directory.";
  progress::WorkerWinInet worker(library);
  const HINTERNET session = worker.InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  const HINTERNET connection =
      worker.InternetConnectA(session, "srv", 0, "u", "p", INTERNET_SERVICE_FTP, 0, 0);
  ASSERT_NE(connection, 0u);
  EXPECT_FALSE(worker.FtpSetCurrentDirectoryA(connection, "/gone"));
  EXPECT_EQ(worker.GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);

  DWORD code = 1;
  DWORD length = 0;
  EXPECT_FALSE(worker.InternetGetLastResponseInfoA(&code, nullptr, &length));
  EXPECT_EQ(worker.GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_EQ(length, library.lastResponse.size());
  std::string text(length + 1, 'x');
  DWORD room = length + 1;
  EXPECT_TRUE(worker.InternetGetLastResponseInfoA(&code, text.data(), &room));
  EXPECT_EQ(room, length);
  EXPECT_EQ(text.c_str(), library.lastResponse);
  EXPECT_EQ(worker.GetLastError(), ERROR_SUCCESS);
}

TEST(WorkerWinInet, RunsNetworkCallsOffTheCallingThread) {
  struct Recording : FakeWinInet {
    std::thread::id connectedOn;
    HINTERNET InternetConnectA(HINTERNET hOpen, const std::string& server, INTERNET_PORT port,
                               const std::string& user, const std::string& password, DWORD service,
                               DWORD flags, DWORD_PTR context) override {
      connectedOn = std::this_thread::get_id();
      return FakeWinInet::InternetConnectA(hOpen, server, port, user, password, service, flags,
                                           context);
    }
  } library;
  progress::WorkerWinInet worker(library);
  const HINTERNET session = worker.InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  worker.InternetConnectA(session, "srv", 0, "u", "p", INTERNET_SERVICE_FTP, 0, 0);
  EXPECT_NE(library.connectedOn, std::thread::id());
  EXPECT_NE(library.connectedOn, std::this_thread::get_id());
}

// Work handed off, as turning a large listing into nodes is, runs on another thread while the
// calling thread keeps handling its events (the work waits for its timer to fire); the worker
// counts as busy meanwhile, so a close request waits for the handler; a library call made in the
// work serves its error afterwards.
TEST(WorkerWinInet, RunsHandedOffWorkWhileTheCallingThreadKeepsHandlingEvents) {
  FakeWinInet library;
  progress::WorkerWinInet worker(library);
  std::atomic<int> ticks{0};
  bool busyMeanwhile = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    busyMeanwhile = worker.busy();
    ++ticks;
  });
  timer.start(5);
  std::thread::id ranOn;
  bool sawTicks = false;
  worker.runOffWindow(QStringLiteral("Reading"), [&] {
    ranOn = std::this_thread::get_id();
    QElapsedTimer clock;
    clock.start();
    while (ticks < 3 && clock.elapsed() < 5000)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawTicks = ticks >= 3;
    WIN32_FIND_DATA findData;
    worker.InternetFindNextFileA(12345, &findData);  // no such handle
  });
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(sawTicks) << "the calling thread handled no events while the work ran";
  EXPECT_TRUE(busyMeanwhile);
  EXPECT_FALSE(worker.busy());
  EXPECT_EQ(worker.GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
