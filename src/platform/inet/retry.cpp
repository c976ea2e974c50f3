// The waits between attempts of a transfer, and the failures that are worth another attempt.
#include "platform/inet/retry.h"

#include <thread>

namespace inet {

namespace {

class RealRetryClock final : public RetryClock {
 public:
  bool wait(std::chrono::milliseconds delay, const std::atomic<bool>& cancelled) override {
    const auto end = std::chrono::steady_clock::now() + delay;
    while (!cancelled) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return true;
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(50)));
    }
    return false;
  }
};

}  // namespace

RetryClock& realRetryClock() {
  static RealRetryClock clock;
  return clock;
}

std::chrono::milliseconds retryDelay(int retry) {
  return std::chrono::milliseconds(1000) * (1 << (retry - 1));
}

bool isConnectionDrop(const Outcome& outcome) {
  switch (outcome.error) {
    case ERROR_INTERNET_TIMEOUT:
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
      return true;
    case ERROR_INTERNET_EXTENDED_ERROR:
      return outcome.reply.starts_with("421");
    default:
      return false;
  }
}

}  // namespace inet
