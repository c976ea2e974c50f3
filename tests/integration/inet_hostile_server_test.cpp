// The FTP library against a scripted server that misbehaves on purpose: what it reports, what
// it sends, and that no local or remote file is lost.
#include <algorithm>

#include "scripted_fixture.h"

namespace inettest {
namespace {

using namespace inet;

const std::string kTenThousand = std::string(10000, 'n');

class HostileServerTest : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    writeFile(serverRoot_ / "ten.bin", kTenThousand);
    fs::create_directories(serverRoot_ / "sub");
  }
  bool get(const std::string& remote, const std::string& local,
           DWORD type = FTP_TRANSFER_TYPE_BINARY) {
    return inet_->FtpGetFileA(connection_, remote, (localFolder_ / local).string(), false,
                              FILE_FLAG_WRITE_THROUGH, type, 0);
  }
  std::string lastResponse() { return lastResponseOf(*inet_); }
  // Every listed name whole, in the server's order; none when the listing fails at once.
  std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    WIN32_FIND_DATA record;
    const HINTERNET find = inet_->FtpFindFirstFileA(connection_, "*.*", &record, 0, 0);
    if (find == 0) return names;
    do names.push_back(record.fullName);
    while (inet_->InternetFindNextFileA(find, &record));
    inet_->InternetCloseHandle(find);
    return names;
  }
};

struct SizeCase {
  std::vector<std::string> faults;  // short-retr, long-retr: 10,000 bytes announced, fewer or more
                                    // sent; quiet-150: the size is not announced
  DWORD type;
  bool listedFirst;  // the folder was listed before the download, sizes and all
  bool grownSinceListed;
  bool succeeds;
  bool sizeAsked;
};

// A binary download must bring exactly the bytes the 150 reply or the listing gave; ASCII
// changes the size on the way. A file that changed since it was listed is no failure.
TEST_F(HostileServerTest, ADownloadOfOtherThanTheKnownSizeFailsAndKeepsTheOldFile) {
  constexpr DWORD kBinary = FTP_TRANSFER_TYPE_BINARY;
  const SizeCase cases[] = {
      {{"short-retr"}, kBinary, false, false, false, false},
      {{"long-retr"}, kBinary, false, false, false, false},
      {{"short-retr"}, FTP_TRANSFER_TYPE_ASCII, false, false, true, false},
      {{}, kBinary, false, false, true, false},
      {{"quiet-150", "short-retr"}, kBinary, true, false, false, true},
      {{"quiet-150", "long-retr"}, kBinary, true, false, false, true},
      {{"quiet-150"}, kBinary, true, false, true, false},
      {{"quiet-150"}, kBinary, true, true, true, true},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.faults) + (c.listedFirst ? " listed" : "") +
                 (c.grownSinceListed ? " grown" : "") +
                 (c.type == FTP_TRANSFER_TYPE_ASCII ? " ascii" : ""));
    TearDown();
    SetUp();
    start(c.faults);
    writeFile(localFolder_ / "ten.bin", "the good old file");
    if (c.listedFirst) {
      EXPECT_FALSE(listedNames().empty());
    }
    if (c.grownSinceListed) writeFile(serverRoot_ / "ten.bin", kTenThousand + "more");
    EXPECT_EQ(get("ten.bin", "ten.bin", c.type), c.succeeds);
    EXPECT_EQ(sent("SIZE "), c.sizeAsked);
    if (c.succeeds) {
      EXPECT_NE(readFile(localFolder_ / "ten.bin"), "the good old file");
      continue;
    }
    EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_CONNECTION_ABORTED);
    EXPECT_EQ(lastResponse(), "226 Transfer complete");
    EXPECT_EQ(readFile(localFolder_ / "ten.bin"), "the good old file");
    EXPECT_EQ(folderNames(localFolder_), std::vector<std::string>{"ten.bin"});
  }
}

// A multi-line 257 whose quoted folder spans lines: its lines must never become commands.
TEST_F(HostileServerTest, APwdReplyWithLineEndsIsRefusedAndNeverSent) {
  start({"evil-pwd"});
  EXPECT_FALSE(inet_->FtpSetCurrentDirectoryA(connection_, "sub"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_TRUE(lastResponse().starts_with("257-\"/x\r\nCWD /evil")) << lastResponse();
  WIN32_FIND_DATA record;
  const HINTERNET find = inet_->FtpFindFirstFileA(connection_, "*.*", &record, 0, 0);
  EXPECT_NE(find, 0u);
  inet_->InternetCloseHandle(find);
  EXPECT_FALSE(sent("CWD /evil"));
  EXPECT_FALSE(sent("DELE"));
  EXPECT_FALSE(sent("257"));
  EXPECT_EQ(commands_.back(), "MLSD /");  // the remembered directory, not the server's
}

// A listed name with a NUL in it shows whole, but is never put into a command. (libcurl turns
// a CR in a listing into a line end, so a CR never reaches a name.)
TEST_F(HostileServerTest, ANameWithANulIsListedWholeButNotTransferred) {
  start({"nul-name"});
  const std::vector<std::string> names = listedNames();
  ASSERT_FALSE(names.empty());
  const std::string nulName("nul\0name", 8);
  EXPECT_EQ(names, (std::vector<std::string>{"sub", "ten.bin", nulName}));
  commands_.clear();
  EXPECT_FALSE(get(nulName, "got"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(commands_.empty());
}

// A listing without end, in entries or in one line, ends at the bound with nothing kept, and
// the connection serves on. (The bound on entries is lowered here: the real one is millions.)
TEST_F(HostileServerTest, AnEndlessListingEndsAtItsBoundAndTheConnectionServesOn) {
  for (const char* fault : {"endless-listing", "endless-line"}) {
    SCOPED_TRACE(fault);
    TearDown();
    SetUp();
    start({fault}, EngineLimits{200'000, kMaxListingLineBytes});
    WIN32_FIND_DATA record;
    EXPECT_EQ(inet_->FtpFindFirstFileA(connection_, "*.*", &record, 0, 0), 0u);
    EXPECT_EQ(inet_->GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(get("ten.bin", "ten.bin")) << inet_->GetLastError();
    EXPECT_EQ(readFile(localFolder_ / "ten.bin"), kTenThousand);
  }
}

// A name longer than MAX_PATH comes whole, not cut in the middle of a character; one the
// local file system can't hold is refused before anything is asked of the server.
TEST_F(HostileServerTest, ALongNameIsListedWholeAndRefusedLocallyBeforeTheTransfer) {
  start({"long-name"});
  std::string longName;
  for (int i = 0; i < 150; ++i) longName += "\xc3\xa9";
  const std::vector<std::string> names = listedNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names, (std::vector<std::string>{"sub", "ten.bin", longName}));
  commands_.clear();
  EXPECT_FALSE(get(longName, longName));
  EXPECT_EQ(inet_->GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_TRUE(commands_.empty());
  EXPECT_TRUE(folderNames(localFolder_).empty());
}

// The reason a server gives is the reply shown with 12003, not a time-out or a stale 150.
TEST_F(HostileServerTest, A421OrA552MidUploadComesBackAsTheServersReply) {
  start({"retr-421"});
  EXPECT_FALSE(get("ten.bin", "ten.bin"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_EQ(lastResponse(), "421 Too many users, closing control connection");
  TearDown();
  SetUp();
  start({"stor-552"});
  writeFile(localFolder_ / "big.bin", std::string(16 << 20, 'b'));
  EXPECT_FALSE(inet_->FtpPutFileA(connection_, (localFolder_ / "big.bin").string(), "big.bin",
                                  FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_EQ(lastResponse(), "552 Exceeded storage allocation");
  EXPECT_EQ(folderNames(serverRoot_), (std::vector<std::string>{"sub", "ten.bin"}));
}

// Where the server refuses what the safe upload needs, the file still arrives whole.
TEST_F(HostileServerTest, AnUploadArrivesWholeWhateverRenamesOrNamesTheServerRefuses) {
  for (const char* fault : {"", "no-rename-over", "no-rename", "no-dot-names"}) {
    SCOPED_TRACE(fault);
    TearDown();
    SetUp();
    start(*fault ? std::vector<std::string>{fault} : std::vector<std::string>{});
    writeFile(localFolder_ / "new.bin", "the new file");
    EXPECT_TRUE(inet_->FtpPutFileA(connection_, (localFolder_ / "new.bin").string(), "ten.bin",
                                   FTP_TRANSFER_TYPE_BINARY, 0))
        << inet_->GetLastError() << " " << lastResponse();
    EXPECT_EQ(readFile(serverRoot_ / "ten.bin"), "the new file");
    EXPECT_EQ(folderNames(serverRoot_), (std::vector<std::string>{"sub", "ten.bin"}));
  }
}

// A failed upload takes its temporary file away, and says so where the server refuses that.
TEST_F(HostileServerTest, AFailedUploadSaysSoWhenItsTemporaryFileCannotBeDeleted) {
  start({"stor-552", "no-dele"});
  writeFile(localFolder_ / "big.bin", std::string(16 << 20, 'b'));
  EXPECT_FALSE(inet_->FtpPutFileA(connection_, (localFolder_ / "big.bin").string(), "ten.bin",
                                  FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_TRUE(
      lastResponse().starts_with("552 Exceeded storage allocation\r\nThe partly sent file "
                                 "/.vantreo-upload-"))
      << lastResponse();
  EXPECT_EQ(readFile(serverRoot_ / "ten.bin"), kTenThousand);
}

// A server that takes uploads but neither renames nor deletes: the first upload puts the file
// under its name after all and tells which temporary file it left; the next ones, on that
// connection, go straight to their names.
TEST_F(HostileServerTest, WithoutRenamesOrDeletesOneTemporaryFileIsLeftAndNamed) {
  start({"no-rename", "no-dele"});
  std::string leftover;
  EXPECT_FALSE(inet_->FtpGetUploadLeftoverA(connection_, &leftover));
  EXPECT_EQ(inet_->GetLastError(), ERROR_FILE_NOT_FOUND);
  writeFile(localFolder_ / "new.bin", "the new file");
  const auto put = [&](const std::string& name) {
    return inet_->FtpPutFileA(connection_, (localFolder_ / "new.bin").string(), name,
                              FTP_TRANSFER_TYPE_BINARY, 0);
  };
  ASSERT_TRUE(put("one.bin")) << inet_->GetLastError() << " " << lastResponse();
  ASSERT_TRUE(inet_->FtpGetUploadLeftoverA(connection_, &leftover)) << inet_->GetLastError();
  ASSERT_TRUE(leftover.starts_with("/.vantreo-upload-")) << leftover;
  EXPECT_NE(lastResponse().find("The partly sent file " + leftover + " could not be deleted"),
            std::string::npos)
      << lastResponse();

  const std::string left = leftover.substr(1);
  commands_.clear();
  ASSERT_TRUE(put("two.bin")) << inet_->GetLastError() << " " << lastResponse();
  EXPECT_FALSE(inet_->FtpGetUploadLeftoverA(connection_, &leftover));
  EXPECT_EQ(inet_->GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(sent("STOR /two.bin")) << testing::PrintToString(commands_);
  EXPECT_FALSE(sent("RNFR") || sent("DELE") || sent("STOR /.vantreo-upload-"))
      << testing::PrintToString(commands_);
  for (const char* name : {"one.bin", "two.bin"}) {
    EXPECT_EQ(readFile(serverRoot_ / name), "the new file");
  }
  EXPECT_EQ(folderNames(serverRoot_),
            (std::vector<std::string>{left, "one.bin", "sub", "ten.bin", "two.bin"}));
}

// libcurl refuses a control character in a URL path and drops the connection: such a name is
// refused first, and the connection serves on without logging in again.
TEST_F(HostileServerTest, ANameWithAControlCharacterIsRefusedAndTheConnectionKept) {
  start({});
  writeFile(localFolder_ / "tab\tname", "x");
  commands_.clear();
  EXPECT_FALSE(get("tab\tname", "tab"));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INVALID_NAME);
  EXPECT_FALSE(inet_->FtpPutFileA(connection_, (localFolder_ / "tab\tname").string(), "tab\tname",
                                  FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INVALID_NAME);
  EXPECT_TRUE(commands_.empty());
  EXPECT_TRUE(get("ten.bin", "ten.bin"));
  EXPECT_FALSE(sent("USER"));
}

}  // namespace
}  // namespace inettest
