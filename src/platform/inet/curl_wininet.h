// The production FTP library: the WinInet interface implemented on libcurl.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/inet/limits.h"
#include "platform/inet/listing_parser.h"
#include "platform/inet/trace.h"
#include "platform/inet/wininet.h"

namespace inet {

class RetryClock;

// How long the engine waits before a silent server ends an operation with
// ERROR_INTERNET_TIMEOUT (12002). Tests shorten them.
struct EngineTimeouts {
  long connectSeconds = 15;   // TCP connect, greeting and log-in
  long responseSeconds = 30;  // any one reply on the control connection
  long lowSpeedSeconds = 30;  // a data transfer that moves nothing for this long
  // Where the waits before another attempt of a dropped transfer pass; null: real time.
  RetryClock* retryClock = nullptr;
};

// How much of a server's listing the engine takes before it ends the listing with
// ERROR_NOT_ENOUGH_MEMORY (8). Tests lower it.
struct EngineLimits {
  std::size_t listingEntries = limits::kMostListingEntries;
  std::size_t listingLineBytes = kMaxListingLineBytes;
};

std::unique_ptr<WinInet> makeCurlWinInet();
std::unique_ptr<WinInet> makeCurlWinInet(const EngineTimeouts& timeouts);
// Every connection the library makes reports its conversation to `trace` (may be empty).
std::unique_ptr<WinInet> makeCurlWinInet(const EngineTimeouts& timeouts, TraceSink trace);
std::unique_ptr<WinInet> makeCurlWinInet(const EngineTimeouts& timeouts, TraceSink trace,
                                         const EngineLimits& limits);

}  // namespace inet
