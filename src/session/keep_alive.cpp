// The keep-alive: a timer on the window's thread, each NOOP on a thread of its own.
#include "session/keep_alive.h"

namespace session {

KeepAlive::KeepAlive(inet::WinInet& library, std::chrono::milliseconds interval)
    : library_(library), interval_(interval) {
  timer_.setInterval(interval_);
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

KeepAlive::~KeepAlive() {
  stop();
  if (noop_.joinable()) noop_.join();
}

void KeepAlive::start(inet::HINTERNET hConnect) {
  connection_ = hConnect;
  timer_.start();
}

void KeepAlive::stop() {
  timer_.stop();
  connection_ = 0;
  if (monitor_) monitor_->cancelled = true;
}

void KeepAlive::joinFinished() {
  if (noop_.joinable() && noopDone_) noop_.join();
}

// A tick while the last NOOP is still waiting for its reply sends none: a server that slow
// needs no second one.
void KeepAlive::tick() {
  joinFinished();
  if (connection_ == 0 || noop_.joinable()) return;
  monitor_ = std::make_shared<inet::CallMonitor>();
  noopDone_ = false;
  // Half the interval: a NOOP that ended just after the last tick still counts as quiet now.
  const auto quiet = static_cast<inet::DWORD>(interval_.count() / 2);
  noop_ = std::thread([this, connection = connection_, monitor = monitor_, quiet] {
    library_.SetCallMonitor(monitor.get());
    (void)library_.FtpKeepAliveA(connection, quiet);
    library_.SetCallMonitor(nullptr);
    noopDone_ = true;
  });
}

}  // namespace session
