// The monitor that follows the calling thread's operations (WinInet::SetCallMonitor): both
// engines read it for progress and cancels.
#pragma once

#include "platform/inet/wininet.h"

namespace inet {

// The calling thread's monitor, or null.
CallMonitor*& threadMonitor();
// That monitor asked to cancel.
bool callCancelled();

}  // namespace inet
