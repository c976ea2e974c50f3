// What every connection of the library does with libcurl alike: running one request on a
// multi handle, and following it with the calling thread's monitor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/inet/curl_api.h"
#include "platform/inet/wininet.h"

namespace inet {

// Runs the request set up on `curl` to its end. Not curl_easy_perform, which can sleep a whole
// second after a fast EPSV reply (curl_assumptions::kLongestWaitMs).
CURLcode runOnMulti(const CurlApi& api, CURLM* multi, CURL* curl);

// A CURLOPT_XFERINFOFUNCTION for a CallMonitor: counts bytes, and ends the request once the
// monitor is cancelled. libcurl calls it often during a transfer and about once a second
// while it waits, so a cancel ends any state within a second.
int followMonitor(void* monitor, curl_off_t downloadTotal, curl_off_t downloadNow,
                  curl_off_t uploadTotal, curl_off_t uploadNow);

// Follows the request on `curl` with `monitor` (none when null). After a cancel the monitor
// would end the request at once: a clean-up runs without it, within `cleanupSeconds` instead.
void applyMonitor(const CurlApi& api, CURL* curl, CallMonitor* monitor, bool cancelled,
                  long cleanupSeconds);

// `list` with libcurl's copies of `commands` added at its end; the caller frees it.
curl_slist* appendCommands(const CurlApi& api, curl_slist* list,
                           const std::vector<std::string>& commands);

// Sets `curl` to upload what `read` gives from `self`: `size` bytes, or as many as come.
void applyUpload(const CurlApi& api, CURL* curl, curl_read_callback read, void* self,
                 std::optional<std::uint64_t> size);

}  // namespace inet
