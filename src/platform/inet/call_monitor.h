// The monitor that follows the calling thread's operations (WinInet::SetCallMonitor): both
// engines read it for progress and cancels.
#pragma once

#include "platform/inet/wininet.h"

namespace inet {

// The calling thread's monitor, or null.
CallMonitor*& threadMonitor();
// That monitor asked to cancel.
bool callCancelled();
// The transfer under way on `monitor` (may be null) goes on from `from` bytes that an earlier
// one moved: its counts start there, and those bytes are added to bytesKept. 0: it has ended.
void goOnFrom(CallMonitor* monitor, std::int64_t from);

}  // namespace inet
