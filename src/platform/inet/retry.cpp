// The waits between attempts of a transfer, and the failures that are worth another attempt.
#include "platform/inet/retry.h"

#include <thread>

namespace inet {

namespace {

// Runs a transfer's attempts and decides between them: withRetries calls the attempt, asks
// isWorthAnotherAttempt about its outcome, waits on the clock for retryDelay, and calls it again.
// The monitor carries the retry number out and a cancel in. The real clock sleeps in slices of at
// most 50 ms, so that a cancel is noticed between them.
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

RetryClock& retryClockOf(const EngineTimeouts& timeouts) {
  return timeouts.retryClock != nullptr ? *timeouts.retryClock : realRetryClock();
}

std::chrono::milliseconds retryDelay(int retry) {
  // `retry` counts from 1, as a shift by a negative number is undefined; retry 3 gives 1000 ms *
  // 4.
  return std::chrono::milliseconds(1000) * (1 << (retry - 1));
}

bool isConnectionDrop(DWORD error, std::string_view reply) {
  switch (error) {
    case ERROR_INTERNET_TIMEOUT:
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
      return true;
    case ERROR_INTERNET_EXTENDED_ERROR:
      return reply.starts_with("421");
    default:
      return false;
  }
}

bool isWorthAnotherAttempt(DWORD error, std::string_view reply, bool afterDrop) {
  return isConnectionDrop(error, reply) || (afterDrop && error == ERROR_INTERNET_CANNOT_CONNECT);
}

Outcome withRetries(RetryClock& clock, CallMonitor* monitor,
                    const std::function<Outcome()>& attempt, const std::function<bool()>& settled,
                    const Tracer* tracer) {
  static const std::atomic<bool> kNeverCancelled{false};
  const auto cancelled = [monitor] { return monitor != nullptr && monitor->cancelled; };
  const Outcome first = attempt();
  Outcome outcome = first;
  for (int retry = 1; retry <= kTransferRetries; ++retry) {
    // From the second round on, a drop has already been seen, so a server that can't be reached
    // counts as a reason to go on; on the first attempt it ends the loop.
    const bool again = isWorthAnotherAttempt(outcome.error, outcome.reply, retry > 1);
    // Leaving here keeps the last attempt's own outcome, while a cancel during the wait below
    // replaces it.
    if (!again || cancelled() || (settled && settled())) break;
    // Set before the wait, so the monitor shows the coming retry while it is still waited for.
    if (monitor != nullptr) monitor->retry = retry;
    if (!clock.wait(retryDelay(retry), monitor != nullptr ? monitor->cancelled : kNeverCancelled)) {
      outcome = Outcome::failure(ERROR_INTERNET_OPERATION_CANCELLED);
      break;
    }
    if (tracer != nullptr) tracer->retry(retry);
    outcome = attempt();
  }
  // Every way out of the loop passes here, so no retry number outlasts the call.
  if (monitor != nullptr) monitor->retry = 0;
  // The drop is what the user needs to hear of, not the attempts at reaching the server since.
  if (outcome.error == ERROR_INTERNET_CANNOT_CONNECT && isConnectionDrop(first)) return first;
  return outcome;
}

}  // namespace inet
