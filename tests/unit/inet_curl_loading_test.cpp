// libcurl stays out of the process until the first connection: the window starts without it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/inet/curl_api.h"
#include "platform/inet/curl_wininet.h"
#include "support/ftp_server_process.h"

namespace {

using namespace inet;

// In a fresh process of its own (the death-test child), where no other test has connected yet.
int loadOnFirstConnection() {
  if (curlIsLoaded()) return 1;
  const auto library = makeCurlWinInet();
  const HINTERNET session = library->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  if (session == 0 || curlIsLoaded()) return 2;
  const std::string refused = "127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort());
  const HINTERNET connection = library->InternetConnectA(
      session, refused, INTERNET_INVALID_PORT_NUMBER, "u", "p", INTERNET_SERVICE_FTP, 0, 0);
  if (connection != 0 || library->GetLastError() != ERROR_INTERNET_CANNOT_CONNECT) return 3;
  if (!curlIsLoaded()) return 4;
  library->InternetCloseHandle(session);
  return 0;
}

TEST(CurlLoading, LibcurlIsLoadedByTheFirstConnectionNotBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(loadOnFirstConnection()), testing::ExitedWithCode(0), "");
}

}  // namespace
