// The calling thread's monitor.
#include "platform/inet/call_monitor.h"

namespace inet {

CallMonitor*& threadMonitor() {
  thread_local CallMonitor* monitor = nullptr;
  return monitor;
}

bool callCancelled() {
  const CallMonitor* monitor = threadMonitor();
  return monitor != nullptr && monitor->cancelled;
}

// bytesBefore is replaced while bytesKept accumulates: from zero counts, going on from 100 and
// later from 0 leaves 0 and 100.
void goOnFrom(CallMonitor* monitor, std::int64_t from) {
  if (monitor == nullptr) return;
  monitor->bytesBefore = from;
  monitor->bytesKept += from;
}

}  // namespace inet
