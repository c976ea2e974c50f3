// Running a request on a multi handle and following it with a monitor.
#include "platform/inet/curl_run.h"

#include "platform/inet/curl_assumptions.h"

namespace inet {

CURLcode runOnMulti(const CurlApi& api, CURLM* multi, CURL* curl) {
  if (api.multi_add_handle(multi, curl) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  int running = 1;
  CURLMcode status = CURLM_OK;
  // multi_perform does what work it can without waiting, then multi_poll sleeps until a socket is
  // ready or 10 ms have passed, until no transfer runs.
  while (status == CURLM_OK) {
    status = api.multi_perform(multi, &running);
    if (status != CURLM_OK || running == 0) break;
    status = api.multi_poll(multi, nullptr, 0, curl_assumptions::kLongestWaitMs, nullptr);
  }
  // This tells only of the multi handle itself; the request's own result comes with its DONE
  // message below.
  CURLcode result = status == CURLM_OK ? CURLE_OK : CURLE_OUT_OF_MEMORY;
  int left = 0;
  // Read before the handle is removed, as removing it drops its message.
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
  // With 1000 bytes from before, 500 of 4000 received now make 1500 done of 5000. A total libcurl
  // does not know yet is 0 and leaves bytesTotal as it was.
  monitor->bytesDone = before + (uploading ? uploadNow : downloadNow);
  const curl_off_t total = uploading ? uploadTotal : downloadTotal;
  if (total > 0) monitor->bytesTotal = before + total;
  return monitor->cancelled ? 1 : 0;  // 1, not any other value, aborts
}

void applyMonitor(const CurlApi& api, CURL* curl, CallMonitor* monitor, bool cancelled,
                  long cleanupSeconds) {
  if (cancelled) {
    api.easy_setopt(curl, CURLOPT_TIMEOUT, cleanupSeconds);
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, cleanupSeconds);
    return;
  }
  if (monitor == nullptr) return;
  // libcurl calls the progress function only while NOPROGRESS is off.
  api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &followMonitor);
  api.easy_setopt(curl, CURLOPT_XFERINFODATA, monitor);
}

curl_slist* appendCommands(const CurlApi& api, curl_slist* list,
                           const std::vector<std::string>& commands) {
  // slist_append returns the list's head, and starts a new list when given null.
  for (const std::string& command : commands) list = api.slist_append(list, command.c_str());
  return list;
}

void applyUpload(const CurlApi& api, CURL* curl, curl_read_callback read, void* self,
                 std::optional<std::uint64_t> size) {
  api.easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  api.easy_setopt(curl, CURLOPT_READFUNCTION, read);
  api.easy_setopt(curl, CURLOPT_READDATA, self);
  // -1 tells libcurl that the size is unknown; 0 is still a known size.
  api.easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                  size ? static_cast<curl_off_t>(*size) : static_cast<curl_off_t>(-1));
}

}  // namespace inet
