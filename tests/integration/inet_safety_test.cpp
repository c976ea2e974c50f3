// What the FTP library refuses to send (CR, LF, NUL in any text) and how it ends when the
// server stops answering.
#include <functional>

#include "inet_fixture.h"

namespace inettest {
namespace {

using namespace inet;

// keep.txt and sub, made through the server on any server.
class InetSafetyTest : public InetTest {
 protected:
  testsupport::RemoteTree serverTree() const override { return {{"sub"}, {{"keep.txt", "keep"}}}; }
  std::string onlyOwnServersBecause() const override { return {}; }
};

struct Input {
  const char* what;
  std::function<bool(InetSafetyTest&, WinInet&, const std::string& bad)> call;
};

class InputTable : public InetSafetyTest {
 public:
  HINTERNET session() const { return session_; }
  HINTERNET connection() const { return connection_; }
  const testsupport::FtpServer& server() const { return *server_; }
  fs::path local(const std::string& name) const { return localFolder_ / name; }
};

const std::vector<Input>& inputs() {
  using T = InetSafetyTest;
  static const std::vector<Input> table{
      {"agent",
       [](T&, WinInet& i, const std::string& bad) {
         return i.InternetOpenA(bad, INTERNET_OPEN_TYPE_DIRECT, "", "", 0) != 0;
       }},
      {"proxy",
       [](T&, WinInet& i, const std::string& bad) {
         return i.InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "127.0.0.1:1" + bad, "", 0) != 0;
       }},
      {"proxy bypass",
       [](T&, WinInet& i, const std::string& bad) {
         return i.InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "127.0.0.1:1", bad, 0) != 0;
       }},
      {"server",
       [](T& t, WinInet& i, const std::string& bad) {
         auto& s = static_cast<InputTable&>(t);
         return i.InternetConnectA(s.session(), s.server().serverText() + bad, 0, s.server().user(),
                                   s.server().password(), INTERNET_SERVICE_FTP, 0, 0) != 0;
       }},
      {"user",
       [](T& t, WinInet& i, const std::string& bad) {
         auto& s = static_cast<InputTable&>(t);
         return i.InternetConnectA(s.session(), s.server().serverText(), 0, s.server().user() + bad,
                                   s.server().password(), INTERNET_SERVICE_FTP, 0, 0) != 0;
       }},
      {"password",
       [](T& t, WinInet& i, const std::string& bad) {
         auto& s = static_cast<InputTable&>(t);
         return i.InternetConnectA(s.session(), s.server().serverText(), 0, s.server().user(),
                                   s.server().password() + bad, INTERNET_SERVICE_FTP, 0, 0) != 0;
       }},
      {"directory",
       [](T& t, WinInet& i, const std::string& bad) {
         return i.FtpSetCurrentDirectoryA(static_cast<InputTable&>(t).connection(), "sub" + bad);
       }},
      {"search pattern",
       [](T& t, WinInet& i, const std::string& bad) {
         WIN32_FIND_DATA record;
         return i.FtpFindFirstFileA(static_cast<InputTable&>(t).connection(), "*" + bad, &record, 0,
                                    0) != 0;
       }},
      {"remote name to get",
       [](T& t, WinInet& i, const std::string& bad) {
         auto& s = static_cast<InputTable&>(t);
         return i.FtpGetFileA(s.connection(), "keep.txt" + bad, s.local("got").string(), false, 0,
                              FTP_TRANSFER_TYPE_BINARY, 0);
       }},
      {"local name to get",
       [](T& t, WinInet& i, const std::string& bad) {
         auto& s = static_cast<InputTable&>(t);
         return i.FtpGetFileA(s.connection(), "keep.txt", s.local("got").string() + bad, false, 0,
                              FTP_TRANSFER_TYPE_BINARY, 0);
       }},
      {"local name to put",
       [](T& t, WinInet& i, const std::string& bad) {
         auto& s = static_cast<InputTable&>(t);
         return i.FtpPutFileA(s.connection(), s.local("source").string() + bad, "put",
                              FTP_TRANSFER_TYPE_BINARY, 0);
       }},
      {"remote name to put",
       [](T& t, WinInet& i, const std::string& bad) {
         auto& s = static_cast<InputTable&>(t);
         return i.FtpPutFileA(s.connection(), s.local("source").string(), "put" + bad,
                              FTP_TRANSFER_TYPE_BINARY, 0);
       }},
  };
  return table;
}

TEST_P(InputTable, CrLfOrNulInAnyTextIsRefusedBeforeAnythingIsSent) {
  writeFile(localFolder_ / "source", "s");
  const std::vector<std::pair<std::string, std::string>> badTexts{
      {"CR", "\r"},
      {"LF", "\n"},
      {"NUL", std::string(1, '\0')},
      {"CR LF DELE", "\r\nDELE keep.txt"}};
  for (const Input& input : inputs()) {
    for (const auto& [name, bad] : badTexts) {
      SCOPED_TRACE(std::string(input.what) + " with " + name);
      commands_.clear();
      EXPECT_FALSE(input.call(*this, *inet_, bad));
      EXPECT_EQ(inet_->GetLastError(), ERROR_INVALID_PARAMETER);
      EXPECT_TRUE(commands_.empty());
    }
  }
  EXPECT_EQ(folderNames(localFolder_), std::vector<std::string>{"source"});
  // Nothing changed on the server: seen through the server itself, and on disk where it is ours.
  EXPECT_EQ(list(connection_).entries,
            (std::vector<std::pair<std::string, DWORD>>{{"keep.txt", FILE_ATTRIBUTE_NORMAL},
                                                        {"sub", FILE_ATTRIBUTE_DIRECTORY}}));
  ASSERT_TRUE(inet_->FtpGetFileA(connection_, "keep.txt", (localFolder_ / "kept").string(), false,
                                 0, FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(readFile(localFolder_ / "kept"), "keep");
  if (!external()) {
    EXPECT_EQ(readFile(serverRoot_ / "keep.txt"), "keep");
    EXPECT_EQ(folderNames(serverRoot_), (std::vector<std::string>{"keep.txt", "sub"}));
  }
}

INSTANTIATE_FOR_EVERY_SERVER(InputTable);

// A server that stops answering ends each call in a timeout, with short timeouts here. Its
// speed limit keeps a download of a few megabytes going until the server is stopped.
class InetFrozenServerTest : public InetSafetyTest {
 protected:
  void prepareServerFolder(const fs::path& root) override {
    writeFile(root / "slow.bin", std::string(16 << 20, 's'));
  }
  testsupport::ServerOptions serverOptions() const override {
    testsupport::ServerOptions slow;
    slow.bytesPerSecond = 8 << 20;
    return slow;
  }
  std::string onlyOwnServersBecause() const override { return "stops the server's process"; }
  void SetUp() override {
    InetSafetyTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    quick_ = makeCurlWinInet({2, 2, 2});
    quickSession_ = quick_->InternetOpenA("Vantreo", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    quickConnection_ = quick_->InternetConnectA(quickSession_, server_->serverText(), 0,
                                                server_->user(), server_->password(),
                                                INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
    ASSERT_NE(quickConnection_, 0u);
  }
  void TearDown() override {
    if (server_) server_->thaw();
    if (quick_) quick_->InternetCloseHandle(quickSession_);
    InetSafetyTest::TearDown();
  }

  std::unique_ptr<WinInet> quick_;
  HINTERNET quickSession_ = 0;
  HINTERNET quickConnection_ = 0;
};

TEST_P(InetFrozenServerTest, CommandsListingsAndLogInsTimeOut) {
  server_->freeze();
  EXPECT_FALSE(quick_->FtpSetCurrentDirectoryA(quickConnection_, "sub"));
  EXPECT_EQ(quick_->GetLastError(), ERROR_INTERNET_TIMEOUT);
  WIN32_FIND_DATA record;
  EXPECT_EQ(quick_->FtpFindFirstFileA(quickConnection_, "*.*", &record, 0, 0), 0u);
  EXPECT_EQ(quick_->GetLastError(), ERROR_INTERNET_TIMEOUT);
  EXPECT_EQ(
      quick_->InternetConnectA(quickSession_, server_->serverText(), 0, server_->user(),
                               server_->password(), INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0),
      0u);
  EXPECT_EQ(quick_->GetLastError(), ERROR_INTERNET_TIMEOUT);
}

TEST_P(InetFrozenServerTest, DownloadThatStopsMovingTimesOutAndKeepsTheOldFile) {
  writeFile(localFolder_ / "keep.bin", "old");
  bool fetched = false;
  {
    WhenDownloadStarts freezer(localFolder_, [this] { server_->freeze(); });
    fetched =
        quick_->FtpGetFileA(quickConnection_, "slow.bin", (localFolder_ / "keep.bin").string(),
                            false, FILE_FLAG_WRITE_THROUGH, FTP_TRANSFER_TYPE_BINARY, 0);
  }
  EXPECT_FALSE(fetched);
  EXPECT_EQ(quick_->GetLastError(), ERROR_INTERNET_TIMEOUT);
  EXPECT_EQ(readFile(localFolder_ / "keep.bin"), "old");
  EXPECT_EQ(folderNames(localFolder_), std::vector<std::string>{"keep.bin"});
}

INSTANTIATE_FOR_EVERY_SERVER(InetFrozenServerTest);

}  // namespace
}  // namespace inettest
