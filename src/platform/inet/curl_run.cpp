// Running a request on a multi handle and following it with a monitor.
#include "platform/inet/curl_run.h"

#include "platform/inet/curl_assumptions.h"

namespace inet {

CURLcode runOnMulti(const CurlApi& api, CURLM* multi, CURL* curl) {
  if (api.multi_add_handle(multi, curl) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  int running = 1;
  CURLMcode status = CURLM_OK;
  while (status == CURLM_OK) {
    status = api.multi_perform(multi, &running);
    if (status != CURLM_OK || running == 0) break;
    status = api.multi_poll(multi, nullptr, 0, curl_assumptions::kLongestWaitMs, nullptr);
  }
  CURLcode result = status == CURLM_OK ? CURLE_OK : CURLE_OUT_OF_MEMORY;
  int left = 0;
  while (const CURLMsg* message = api.multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
      result = message->data.result;
    }
  }
  api.multi_remove_handle(multi, curl);
  return result;
}

int followMonitor(void* data, curl_off_t downloadTotal, curl_off_t downloadNow,
                  curl_off_t uploadTotal, curl_off_t uploadNow) {
  auto* monitor = static_cast<CallMonitor*>(data);
  const bool uploading = uploadTotal > 0 || uploadNow > 0;
  // Bytes move again: the retry the dialog told of is under way.
  if (downloadNow > 0 || uploadNow > 0) monitor->retry = 0;
  const std::int64_t before = monitor->bytesBefore;
  monitor->bytesDone = before + (uploading ? uploadNow : downloadNow);
  const curl_off_t total = uploading ? uploadTotal : downloadTotal;
  if (total > 0) monitor->bytesTotal = before + total;
  return monitor->cancelled ? 1 : 0;  // 1, not any other value, aborts
}

}  // namespace inet
