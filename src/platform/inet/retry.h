// Trying a transfer again after its connection dropped: which failures, and the waits between.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>

#include "platform/inet/curl_wininet.h"
#include "platform/inet/engine_outcome.h"
#include "platform/inet/trace.h"

namespace inet {

// Where the waits between attempts pass. Tests give one that passes them at once.
class RetryClock {
 public:
  virtual ~RetryClock() = default;
  // Waits `delay`, or less when `cancelled` turns true meanwhile; false then.
  virtual bool wait(std::chrono::milliseconds delay, const std::atomic<bool>& cancelled) = 0;
};

// Real time; a cancel ends the wait soon, not at its end.
RetryClock& realRetryClock();
// The clock the timeouts name, or real time.
RetryClock& retryClockOf(const EngineTimeouts& timeouts);

// The wait before the retry-th attempt after the first: 1, 2, then 4 s.
std::chrono::milliseconds retryDelay(int retry);

// A connection reset or broken off, a silent server, or a 421 reply: the server or the network
// may be back in a moment. A refused log-in or any other refusal would only be refused again.
// The code alone can't tell: a 421 comes as the code of any refusal, with the reply beside it.
bool isConnectionDrop(DWORD error, std::string_view reply);
inline bool isConnectionDrop(const Outcome& outcome) {
  return isConnectionDrop(outcome.error, outcome.reply);
}

// Whether a failed attempt is worth another. Once a connection was up and dropped, a server that
// takes no connection yet may be restarting, and is waited for too.
bool isWorthAnotherAttempt(DWORD error, std::string_view reply, bool afterDrop);

// Runs `attempt`, and again after a dropped connection, up to kTransferRetries times with the
// waits of retryDelay on `clock` between; `monitor` (may be null) shows the attempt under way
// and cancels; `tracer` (may be null) is told of each attempt again. Stops early once `settled`
// says the outcome is final. FTP and SFTP alike.
Outcome withRetries(RetryClock& clock, CallMonitor* monitor,
                    const std::function<Outcome()>& attempt,
                    const std::function<bool()>& settled = {}, const Tracer* tracer = nullptr);

}  // namespace inet
