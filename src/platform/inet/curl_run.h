// What every connection of the library does with libcurl alike: running one request on a
// multi handle, and following it with the calling thread's monitor.
#pragma once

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

}  // namespace inet
