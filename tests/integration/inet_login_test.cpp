// Log-in, server texts, proxies, handles and the per-thread last error of the FTP library.
#include <algorithm>
#include <thread>

#include "inet_fixture.h"
#include "support/ftp_server_process.h"

namespace inettest {
namespace {

using namespace inet;

// Checks how the library opens sessions and connections, and how it reports errors and server
// replies to its caller. The base fixture supplies an open session_ and connection_; tests open
// further connections with connect() or connectAs() and read what was sent from commands_. Many
// expectations come in pairs, the result of a call and then GetLastError(), which has to be read
// before another library call replaces it. Some checks are exact only for the suite's own servers
// and are relaxed or skipped when external() is true.
class InetLoginTest : public InetTest {
 protected:
  std::string onlyOwnServersBecause() const override { return {}; }

  // With port 0 the port has to come from the server text. The connection belongs to session_, so
  // closing the session closes it too, and callers need not close it themselves.
  HINTERNET connectAs(const std::string& server, const std::string& user,
                      const std::string& password, INTERNET_PORT port = 0) {
    return inet_->InternetConnectA(session_, server, port, user, password, INTERNET_SERVICE_FTP,
                                   INTERNET_FLAG_PASSIVE, 0);
  }
  // Matches the whole logged line, arguments included: "EPSV" is found, but "USER" alone would not
  // match "USER anonymous".
  bool sent(const std::string& command) const {
    return std::find(commands_.begin(), commands_.end(), command) != commands_.end();
  }
};

TEST_P(InetLoginTest, LogsInWithUserPassPwdAndKnowsTheLoginDirectory) {
  commands_.clear();
  const HINTERNET connection = connect();
  ASSERT_NE(connection, 0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_SUCCESS);
  // TLS is asked for first; these servers refuse it, and the log-in goes on in clear on the
  // same connection (IdleTest counts the connections).
  ASSERT_FALSE(commands_.empty());
  EXPECT_EQ(commands_.front(), "AUTH TLS");
  const auto user = std::find(commands_.begin(), commands_.end(), "USER " + server_->user());
  ASSERT_NE(user, commands_.end());
  if (!external()) {
    // Everything before USER: both ways of asking for TLS are tried, in this order, before the
    // log-in continues in clear.
    EXPECT_EQ(std::vector<std::string>(commands_.begin(), user),
              (std::vector<std::string>{"AUTH TLS", "AUTH SSL"}));
  }
  // A copy, because the clear further down would leave iterators into commands_ dangling.
  const std::vector<std::string> logIn(user, commands_.end());
  // Stops the test here if the log is too short, since entries 1 to 3 are indexed next.
  ASSERT_GE(logIn.size(), 4u);
  // The password is masked before the command reaches the log.
  EXPECT_EQ(logIn[1], "PASS ****");
  EXPECT_EQ(logIn[2], "PWD");
  EXPECT_EQ(logIn[3], "FEAT");
  if (!external()) {
    EXPECT_EQ(logIn.size(), 4u);
  }
  EXPECT_EQ(currentDirectory(connection), server_->loginDirectory());
  // The text kept is the server's 230 reply to the log-in, although PWD and FEAT were answered
  // after it.
  EXPECT_EQ(lastResponse().substr(0, 3), "230");
  // Both servers list UTF8 among their features: the first command after the log-in asks for
  // it, without a round trip of its own.
  commands_.clear();
  EXPECT_TRUE(inet_->FtpSetCurrentDirectoryA(connection, "."));
  if (!external()) {
    EXPECT_EQ(commands_.front(), "OPTS UTF8 ON");
  }
}

TEST_P(InetLoginTest, WrongPasswordIsALoginFailureWithTheServersText) {
  EXPECT_EQ(connectAs(server_->serverText(), server_->user(), server_->password() + "x"), 0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_LOGIN_FAILURE);
  EXPECT_EQ(lastResponse().substr(0, 4), "530 ");
}

TEST_P(InetLoginTest, UnknownHostIsNotResolved) {
  // The top-level name "invalid" is reserved and never resolves, so the result does not depend on
  // the network.
  EXPECT_EQ(connectAs("no-such-host.invalid", "u", "p"), 0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_NAME_NOT_RESOLVED);
}

TEST_P(InetLoginTest, PortWithoutServerCannotConnect) {
  const int unused = testsupport::freeLoopbackPort();
  EXPECT_EQ(connectAs("127.0.0.1:" + std::to_string(unused), "u", "p"), 0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_P(InetLoginTest, ServerTextMayLeaveThePortToTheArgumentOrNameTheHost) {
  const std::string text = server_->serverText();
  // Splits at the last colon: "host:2121" gives "host" and 2121. The server text must therefore
  // carry a port.
  const auto colon = text.rfind(':');
  const auto port = static_cast<INTERNET_PORT>(std::stoi(text.substr(colon + 1)));
  EXPECT_NE(connectAs(text.substr(0, colon), server_->user(), server_->password(), port), 0u)
      << inet_->GetLastError();
  // The name "localhost" reaches the same server only if that server listens on the loopback
  // address.
  if (text.starts_with("127.0.0.1:")) {
    EXPECT_NE(connectAs("localhost" + text.substr(colon), server_->user(), server_->password()), 0u)
        << inet_->GetLastError();
  }
  // A port that is not all digits, as in "host:2121x", is reported as a name that cannot be
  // resolved, not as a bad parameter.
  EXPECT_EQ(connectAs(text + "x", server_->user(), server_->password()), 0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_NAME_NOT_RESOLVED);
}

TEST_P(InetLoginTest, EmptyUserNameLogsInAsAnonymous) {
  commands_.clear();
  const HINTERNET connection = connectAs(server_->serverText(), "", "");
  EXPECT_TRUE(sent("USER anonymous"));
  // The server may accept or refuse anonymous users. Either is fine, as long as a refusal is
  // reported as a log-in failure.
  if (connection == 0) {
    EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_LOGIN_FAILURE);
  }
}

TEST_P(InetLoginTest, WithoutThePassiveFlagDataConnectionsAreActive) {
  const std::string name = "active-mode.bin";
  const std::string bytes(100000, 'a');
  writeFile(localFolder_ / name, bytes);
  // Uploaded through the fixture's passive connection, so the active one has a known file to list
  // and fetch.
  ASSERT_TRUE(inet_->FtpPutFileA(connection_, (localFolder_ / name).string(), name,
                                 FTP_TRANSFER_TYPE_BINARY, 0));
  const HINTERNET active = connect(0);
  ASSERT_NE(active, 0u);
  // A new connection starts in the login directory, while the file lies in the work directory.
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(active, workDirectory()));
  commands_.clear();
  const Listed listed = list(active);
  // Looks for the one entry and does not compare the whole listing, as the folder may hold others.
  EXPECT_NE(std::find(listed.entries.begin(), listed.entries.end(),
                      std::pair<std::string, DWORD>(name, FILE_ATTRIBUTE_NORMAL)),
            listed.entries.end());
  ASSERT_TRUE(inet_->FtpGetFileA(active, name, (localFolder_ / "back.bin").string(), false,
                                 FILE_FLAG_WRITE_THROUGH, FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(readFile(localFolder_ / "back.bin"), bytes);
  // Either command makes the server connect back to the client, so both count as active mode.
  EXPECT_TRUE(std::any_of(commands_.begin(), commands_.end(), [](const std::string& c) {
    return c.starts_with("EPRT ") || c.starts_with("PORT ");
  }));
  EXPECT_FALSE(sent("EPSV") || sent("PASV"));
}

TEST_P(InetLoginTest, AProxyTextIsUsedForTheConnection) {
  const int unused = testsupport::freeLoopbackPort();
  // The FTP server itself is up, so a connect through this session can fail as expected below only
  // if it really goes to the proxy's shut port.
  const HINTERNET proxied = inet_->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_PROXY,
                                                 "127.0.0.1:" + std::to_string(unused), "", 0);
  ASSERT_NE(proxied, 0u);
  commands_.clear();
  EXPECT_EQ(
      inet_->InternetConnectA(proxied, server_->serverText(), 0, server_->user(),
                              server_->password(), INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0),
      0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);  // the proxy's port is shut
  EXPECT_TRUE(commands_.empty());
  EXPECT_TRUE(inet_->InternetCloseHandle(proxied));
  EXPECT_EQ(inet_->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_PROXY, "", "", 0), 0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_P(InetLoginTest, ClosingTheSessionClosesItsConnections) {
  const HINTERNET second = connect();
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(inet_->InternetCloseHandle(session_));
  EXPECT_EQ(inet_->GetLastError(), ERROR_SUCCESS);
  // Only the session was closed by hand; the two connections must have become invalid along with
  // it.
  for (HINTERNET closed : {session_, connection_, second}) {
    EXPECT_FALSE(inet_->InternetCloseHandle(closed));
    EXPECT_EQ(inet_->GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_FALSE(inet_->FtpSetCurrentDirectoryA(second, "/"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INVALID_HANDLE);
  // The handle is dead, so the fixture's shared state must not go on naming it.
  session_ = 0;
}

// The trusts a reset leaves are exactly those that hold for the connects after it, so a server
// forgotten by the caller is used as on a first contact; a malformed list changes nothing.
TEST_P(InetLoginTest, ResetTrustsHoldExactlyForTheConnectsThatFollow) {
  if (external()) GTEST_SKIP() << "needs a server known to offer no TLS";
  const std::string server = server_->serverText();
  // A trust for a server makes TLS compulsory there. This server offers none, so each connect
  // below shows whether the trust is in force: it fails if so and succeeds if not.
  ASSERT_TRUE(inet_->InternetSetServerTrustA(session_, {server, ""}));
  // The first entry is well formed and only the second is bad. Had the list been applied up to the
  // fault, the server's trust would be gone and the next connect would succeed.
  const std::vector<inet::ServerTrust> malformed{{"other.example:21", ""}, {server, "md5//x"}};
  const std::vector<inet::ServerTrust> others{{"other.example:21", ""}};
  const std::vector<inet::ServerTrust> again{{"other.example:21", ""}, {server, ""}};
  EXPECT_FALSE(inet_->InternetResetServerTrustsA(session_, malformed));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INVALID_PARAMETER);
  // The list is valid here, so the refusal is due to the handle: trusts belong to a session, not a
  // connection.
  EXPECT_FALSE(inet_->InternetResetServerTrustsA(connection_, others));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_EQ(connect(), 0u) << "the trust set before still holds";
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_TLS_NOT_OFFERED);

  // This list leaves the server out, and the reset replaces the old trusts instead of adding to
  // them, so the log-in in clear works again.
  ASSERT_TRUE(inet_->InternetResetServerTrustsA(session_, others));
  EXPECT_NE(connect(), 0u) << inet_->GetLastError();
  ASSERT_TRUE(inet_->InternetResetServerTrustsA(session_, again));
  EXPECT_EQ(connect(), 0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_TLS_NOT_OFFERED);
}

TEST_P(InetLoginTest, HandlesOfTheWrongKindOrNoneAreRefused) {
  EXPECT_FALSE(inet_->FtpSetCurrentDirectoryA(0, "/"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INVALID_HANDLE);
  // A live handle of the wrong kind gets a different error from a handle that does not exist.
  EXPECT_FALSE(inet_->FtpSetCurrentDirectoryA(session_, "/"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  WIN32_FIND_DATA record;
  EXPECT_FALSE(inet_->InternetFindNextFileA(connection_, &record));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_EQ(inet_->InternetConnectA(connection_, server_->serverText(), 0, "u", "p",
                                    INTERNET_SERVICE_FTP, 0, 0),
            0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
}

TEST_P(InetLoginTest, TheLastErrorBelongsToTheCallingThread) {
  DWORD otherThreadsError = 0;
  std::thread other([&] {
    EXPECT_FALSE(inet_->FtpSetCurrentDirectoryA(0, "/"));
    otherThreadsError = inet_->GetLastError();
  });
  // The join must come before otherThreadsError is read; it is a plain variable written by the
  // other thread.
  other.join();
  EXPECT_EQ(otherThreadsError, ERROR_INVALID_HANDLE);
  EXPECT_EQ(inet_->GetLastError(), ERROR_SUCCESS);  // from this thread's log-in
}

TEST_P(InetLoginTest, LastResponseInfoFollowsTheLengthProtocol) {
  // A failing command first, so that a 550 reply of known form is waiting to be read.
  ASSERT_FALSE(inet_->FtpSetCurrentDirectoryA(connection_, "no such folder"));
  ASSERT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  DWORD code = 0;
  DWORD length = 0;
  // Without a buffer the call fails but reports the length needed, not counting a terminating
  // null.
  EXPECT_FALSE(inet_->InternetGetLastResponseInfoA(&code, nullptr, &length));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(length, 4u);
  EXPECT_EQ(code, 550u);
  // The caller's buffer: length + 1 bytes, told it holds `length`: nothing is written past it.
  std::string buffer(length + 2, '#');
  // A size equal to the text is enough, and then no null is added. With a length of 25, bytes 0 to
  // 24 are written and the "##" at 25 and 26 stays.
  DWORD given = length;
  EXPECT_TRUE(inet_->InternetGetLastResponseInfoA(&code, buffer.data(), &given));
  EXPECT_EQ(inet_->GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(given, length);
  EXPECT_EQ(buffer.substr(0, 4), "550 ");
  EXPECT_EQ(buffer.substr(length), "##");
  // One byte more leaves room for the null: with 26 given for 25 characters, it lands at index 25.
  DWORD roomy = length + 1;
  EXPECT_TRUE(inet_->InternetGetLastResponseInfoA(&code, buffer.data(), &roomy));
  EXPECT_EQ(buffer[length], '\0');
  // One byte too few makes the call fail and sets the size back to the length needed, so 24
  // becomes 25.
  DWORD small = length - 1;
  EXPECT_FALSE(inet_->InternetGetLastResponseInfoA(&code, buffer.data(), &small));
  EXPECT_EQ(small, length);
}

INSTANTIATE_FOR_EVERY_SERVER(InetLoginTest);

}  // namespace
}  // namespace inettest
