// The fixture of the library's tests against the scripted server: a served folder and a local
// folder of their own, the server started with chosen faults, and the library logged in to it
// with every command it sends recorded and its retry waits on a test clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "inet_fixture.h"
#include "support/test_retry_clock.h"

namespace inettest {

class ScriptedServerTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static testsupport::ServerOptions withFaults(std::vector<std::string> faults);
  // Starts the scripted server with these faults and logs the library in.
  void start(std::vector<std::string> faults, const inet::EngineLimits& limits = {});
  // The commands sent so far that begin with `start`.
  int count(const std::string& start) const;
  bool sent(const std::string& start) const { return count(start) > 0; }

  fs::path localFolder_;
  fs::path serverRoot_;
  testsupport::TestRetryClock clock_;
  std::unique_ptr<testsupport::FtpServer> server_;
  std::vector<std::string> commands_;
  std::unique_ptr<inet::WinInet> inet_;
  inet::HINTERNET session_ = 0;
  inet::HINTERNET connection_ = 0;
};

}  // namespace inettest
