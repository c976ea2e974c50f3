// Keeps a logged-in connection from being ended by the server while the window is idle.
#pragma once

#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/inet/wininet.h"

namespace session {

// Servers end idle sessions (vsftpd after 300 s, others after 600 or 900 s): a NOOP goes out
// every interval once the connection has been quiet that long. It runs on a thread of its own,
// so the window never waits for it; at most one is under way, and the library sends none while
// another call uses the connection.
class KeepAlive {
 public:
  static constexpr std::chrono::milliseconds kInterval{60'000};

  // `library` is called from the keep-alive's own thread.
  explicit KeepAlive(inet::WinInet& library, std::chrono::milliseconds interval = kInterval);
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;
  ~KeepAlive();  // cancels a NOOP under way and waits for its end, about a second at most

  void start(inet::HINTERNET hConnect);
  // Sends no more; a NOOP under way is cancelled and ends on its own.
  void stop();

 private:
  void tick();
  void joinFinished();

  inet::WinInet& library_;
  std::chrono::milliseconds interval_;
  QTimer timer_;
  inet::HINTERNET connection_ = 0;
  std::thread noop_;
  std::atomic<bool> noopDone_{true};
  std::shared_ptr<inet::CallMonitor> monitor_;
};

}  // namespace session
