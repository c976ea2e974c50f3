/*
 * Gives a test two temporary folders and, once it calls start(), a scripted server over one of
 * them with a library session and connection to it. SetUp() makes the folders alone, so a test
 * must call start() before it uses the handles. TearDown() undoes this in reverse.
 */
#include "scripted_fixture.h"

#include <algorithm>

namespace inettest {

using namespace inet;

void ScriptedServerTest::SetUp() {
  localFolder_ = makeTemporaryFolder("local");
  serverRoot_ = makeTemporaryFolder("served");
}

void ScriptedServerTest::TearDown() {
  // The session is closed while the server still runs; a test that never called start() has no
  // library to close it with.
  if (inet_ && session_ != 0) inet_->InternetCloseHandle(session_);
  inet_.reset();
  session_ = 0;
  connection_ = 0;
  server_.reset();
  removeFolder(serverRoot_);
  removeFolder(localFolder_);
}

testsupport::ServerOptions ScriptedServerTest::withFaults(std::vector<std::string> faults) {
  testsupport::ServerOptions options;
  options.faults = std::move(faults);
  return options;
}

void ScriptedServerTest::start(std::vector<std::string> faults, const EngineLimits& limits) {
  commands_.clear();
  std::string whyNot;
  server_ = testsupport::FtpServer::start(ServerKind::Scripted, serverRoot_,
                                          withFaults(std::move(faults)), &whyNot);
  // A failed ASSERT returns from start() alone, so the calling test goes on.
  ASSERT_TRUE(server_) << whyNot;
  EngineTimeouts timeouts = testTimeouts();
  // The library keeps no clock of its own here: clock_ belongs to the fixture and must outlive
  // inet_.
  timeouts.retryClock = &clock_;
  inet_ = makeCurlWinInet(
      timeouts, commandsTo([this](const std::string& c) { commands_.push_back(c); }), limits);
  session_ = inet_->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  connection_ =
      inet_->InternetConnectA(session_, server_->serverText(), 0, server_->user(),
                              server_->password(), INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
  ASSERT_NE(connection_, 0u) << inet_->GetLastError() << server_->log();
}

int ScriptedServerTest::count(const std::string& start) const {
  // Matches by prefix and case, so "RE" counts both "REST 5" and "RETR a".
  return static_cast<int>(
      std::count_if(commands_.begin(), commands_.end(),
                    [&](const std::string& c) { return c.starts_with(start); }));
}

}  // namespace inettest
