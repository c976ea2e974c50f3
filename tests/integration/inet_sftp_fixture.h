// The fixture of the SFTP tests: a real OpenSSH server on a fresh folder, the libcurl engine
// with SSH files of the test's own, and the host key trusted or not.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/inet/curl_wininet.h"
#include "support/sftp_server.h"
#include "support/test_retry_clock.h"

namespace inettest {

// Bytes of every value, no run of them repeating soon.
std::string allBytes(std::size_t size);

class SftpTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The server's key in the program's own known_hosts file, as a Yes to the question writes it.
  void trustServer();
  // A connect with the test's SSH files; 0 with the error in GetLastError() otherwise.
  inet::HINTERNET connect(const std::string& user, const std::string& password);
  inet::HINTERNET connectWithPassword() { return connect(server_.user(), server_.password()); }
  // The user's log-ins the server has accepted or refused so far, by its log.
  int serverAuthentications() const;
  // Ends the server's SSH connections as a dropped network would; it goes on listening.
  void dropConnections();

  testsupport::TestRetryClock retryClock_;  // the waits before a dropped transfer goes again

  testsupport::SftpServer server_;
  std::filesystem::path folder_;  // the client's: known_hosts files, keys, local files
  inet::SshFiles files_;
  std::unique_ptr<inet::WinInet> inet_;
  inet::HINTERNET session_ = 0;
};

}  // namespace inettest
