// Listing the current directory through the FTP library: names and attributes exactly, empty
// folders, one listing at a time, listings cut short, and the largest listing the window takes.
#include <fcntl.h>
#include <unistd.h>

#include "inet_fixture.h"

namespace inettest {
namespace {

using namespace inet;
using Entries = std::vector<std::pair<std::string, DWORD>>;

// Runs the library's listing calls against real FTP servers and compares the results with a folder
// each fixture fills on the served disk. The base fixture provides the open connection_ and the
// log of sent commands in commands_, which a test clears before it counts anything. Most tests
// read a whole listing through list(), while those about patterns, empty folders and open handles
// call the find functions themselves. PyftpdlibFaultTest is the base of the fixtures whose server
// must misbehave, and it skips the other server kinds. The last fixture checks a listing of 32,766
// entries.
const std::string kLongName = std::string(251, 'n') + ".txt";  // 255 bytes, the most allowed
const std::string kUtf8Name =
    "\xC3\xBCtf-8 \xC3\xB1"
    "ame.txt";

class InetListingTest : public InetTest {
 protected:
  std::string onlyOwnServersBecause() const override {
    return "makes links on the served folder's disk and compares listings with it";
  }
  // The names are ones that careless parsing would change. Leading, trailing and doubled spaces
  // look like column gaps in a LIST line, and "percent%41name" would turn into "percentAname" if
  // it were decoded as part of a URL.
  void prepareServerFolder(const fs::path& root) override {
    for (const std::string& name :
         {std::string("plain.txt"), std::string("with space.txt"),
          std::string("  lead and trail  "), std::string("double  space"), std::string("hash#name"),
          std::string("percent%41name"), std::string(".dotfile"), kUtf8Name, kLongName}) {
      writeFile(root / name, "x");
    }
    fs::create_directories(root / "sub");
    writeFile(root / "sub" / "inner.txt", "i");
    fs::create_directories(root / "empty dir");
    // Both link targets are relative, so they resolve from the folder that holds the link,
    // wherever the root lies.
    fs::create_directory_symlink("sub", root / "link-to-sub");
    fs::create_symlink("plain.txt", root / "link-to-file");
  }
};

TEST_P(InetListingTest, NamesAndAttributesExactlyAsOnTheServer) {
  // The log-in of the fixture's connection has already been logged, its FEAT included. Without
  // this clear the count of zero for FEAT below would fail.
  commands_.clear();
  const Listed listed = list(connection_);
  // MLSD of the folder where FEAT offered MLST, plain LIST elsewhere; never a pattern.
  const std::string listing =
      GetParam() == ServerKind::Pyftpdlib ? "MLSD " + workDirectory() : std::string("LIST");
  // Exactly one listing command may go out: stepping through the entries must not ask the server
  // again.
  EXPECT_EQ(std::count(commands_.begin(), commands_.end(), listing), 1) << listing;
  // What the server offers was learnt at log-in and is not asked for again with each listing.
  EXPECT_EQ(std::count(commands_.begin(), commands_.end(), "FEAT"), 0);
  EXPECT_EQ(listed.firstError, ERROR_SUCCESS);
  EXPECT_EQ(listed.endError, ERROR_NO_MORE_FILES);
  const DWORD file = FILE_ATTRIBUTE_NORMAL;
  const DWORD folder = FILE_ATTRIBUTE_DIRECTORY;
  // pyftpdlib tells where a link leads; a LIST only that it is a link, which may be entered.
  const bool linksKnown = GetParam() == ServerKind::Pyftpdlib;
  const DWORD link = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  // Sorted by name, with bytes compared as unsigned, so the UTF-8 name starting with 0xC3 comes
  // after the ASCII ones. The comparison below depends on order, so list() has to return its
  // entries in this same order.
  Entries expected{{"  lead and trail  ", file},
                   {".dotfile", file},
                   {"double  space", file},
                   {"empty dir", folder},
                   {"hash#name", file},
                   {"link-to-file", linksKnown ? file : link},
                   {"link-to-sub", linksKnown ? folder : link},
                   {kLongName, file},
                   {"percent%41name", file},
                   {"plain.txt", file},
                   {"sub", folder},
                   {"with space.txt", file},
                   {kUtf8Name, file}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed.entries, expected);
}

TEST_P(InetListingTest, ALinkToAFolderCanBeBrowsed) {
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, remotePath("link-to-sub")));
  EXPECT_EQ(list(connection_).entries, (Entries{{"inner.txt", FILE_ATTRIBUTE_NORMAL}}));
}

TEST_P(InetListingTest, OtherPatternsThanStarDotStarFilterTheEntries) {
  WIN32_FIND_DATA record;
  const HINTERNET find = inet_->FtpFindFirstFileA(connection_, "*.txt", &record, 0, 0);
  ASSERT_NE(find, 0u);
  // The first match arrives with the find handle itself, so it has to be taken from the record
  // before the loop overwrites it.
  std::vector<std::string> names{record.cFileName};
  while (inet_->InternetFindNextFileA(find, &record)) names.emplace_back(record.cFileName);
  inet_->InternetCloseHandle(find);
  std::sort(names.begin(), names.end());
  // Four of the thirteen entries match. "link-to-file" leads to a .txt file but is left out, since
  // the pattern is applied to the entry's own name.
  EXPECT_EQ(names, (std::vector<std::string>{kLongName, "plain.txt", "with space.txt", kUtf8Name}));
}

TEST_P(InetListingTest, EmptyFolderGivesNoHandleAndNoMoreFiles) {
  ASSERT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, remotePath("empty dir")));
  WIN32_FIND_DATA record;
  record.cFileName[0] = 'x';
  // An empty folder gives the same zero handle as a failure; only the last error tells the two
  // apart.
  EXPECT_EQ(inet_->FtpFindFirstFileA(connection_, "*.*", &record, 0, 0), 0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_NO_MORE_FILES);
  // No find handle stays open: the connection takes the next command.
  EXPECT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, remotePath("sub")));
}

TEST_P(InetListingTest, WhileAListingIsOpenTheConnectionTakesNoOtherCommand) {
  WIN32_FIND_DATA record;
  const HINTERNET find = inet_->FtpFindFirstFileA(connection_, "*.*", &record, 0, 0);
  ASSERT_NE(find, 0u);
  EXPECT_EQ(inet_->FtpFindFirstFileA(connection_, "*.*", &record, 0, 0), 0u);
  EXPECT_EQ(inet_->GetLastError(), ERROR_FTP_TRANSFER_IN_PROGRESS);
  EXPECT_FALSE(inet_->FtpSetCurrentDirectoryA(connection_, remotePath("sub")));
  EXPECT_EQ(inet_->GetLastError(), ERROR_FTP_TRANSFER_IN_PROGRESS);
  EXPECT_FALSE(inet_->FtpGetFileA(connection_, "plain.txt", (localFolder_ / "p").string(), false, 0,
                                  FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(inet_->GetLastError(), ERROR_FTP_TRANSFER_IN_PROGRESS);
  // The refusal comes before the local target is created, so no empty file is left behind.
  EXPECT_FALSE(fs::exists(localFolder_ / "p"));
  // The local file must exist, so that the open listing is the only reason left for the upload to
  // be refused.
  writeFile(localFolder_ / "up", "u");
  EXPECT_FALSE(inet_->FtpPutFileA(connection_, (localFolder_ / "up").string(), "up",
                                  FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(inet_->GetLastError(), ERROR_FTP_TRANSFER_IN_PROGRESS);
  char directory[MAX_PATH];
  DWORD length = sizeof directory;
  EXPECT_FALSE(inet_->FtpGetCurrentDirectoryA(connection_, directory, &length));
  EXPECT_EQ(inet_->GetLastError(), ERROR_FTP_TRANSFER_IN_PROGRESS);
  const HINTERNET other = connect();  // other connections are not held up
  // The check for zero comes first, so a failed connect fails this expectation without using the
  // handle.
  EXPECT_TRUE(other != 0 && inet_->FtpSetCurrentDirectoryA(other, remotePath("sub")));
  // The listing has not been read to its end; closing the find handle is enough to free the
  // connection for the next command.
  EXPECT_TRUE(inet_->InternetCloseHandle(find));
  EXPECT_TRUE(inet_->FtpSetCurrentDirectoryA(connection_, remotePath("sub")));
  EXPECT_FALSE(fs::exists(serverRoot_ / "up"));
}

INSTANTIATE_FOR_EVERY_SERVER(InetListingTest);

// A fault only our pyftpdlib can be told to show.
class PyftpdlibFaultTest : public InetTest {
 protected:
  // The fault is a verb phrase that completes both messages below: "refuse EPSV" gives "needs
  // pyftpdlib told to refuse EPSV" and "only pyftpdlib can refuse EPSV".
  explicit PyftpdlibFaultTest(std::string fault) : fault_(std::move(fault)) {}
  std::string onlyOwnServersBecause() const override { return "needs pyftpdlib told to " + fault_; }
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so the base set-up and the test body do not run for other
    // servers. GoogleTest still calls TearDown, which must therefore cope with a fixture that was
    // never set up.
    if (GetParam() != ServerKind::Pyftpdlib) GTEST_SKIP() << "only pyftpdlib can " << fault_;
    InetTest::SetUp();
  }

 private:
  std::string fault_;
};

// Servers without EPSV: the library falls back to PASV, once per connection.
class InetPassiveFallbackTest : public PyftpdlibFaultTest {
 protected:
  InetPassiveFallbackTest() : PyftpdlibFaultTest("refuse EPSV") {}
  void prepareServerFolder(const fs::path& root) override { writeFile(root / "f.txt", "f"); }
  testsupport::ServerOptions serverOptions() const override {
    testsupport::ServerOptions options;
    options.refuseEpsv = true;
    return options;
  }
};

TEST_P(InetPassiveFallbackTest, ListingAndDownloadUsePasv) {
  commands_.clear();
  EXPECT_EQ(list(connection_).entries, (Entries{{"f.txt", FILE_ATTRIBUTE_NORMAL}}));
  ASSERT_TRUE(inet_->FtpGetFileA(connection_, "f.txt", (localFolder_ / "f.txt").string(), false, 0,
                                 FTP_TRANSFER_TYPE_BINARY, 0));
  EXPECT_EQ(readFile(localFolder_ / "f.txt"), "f");
  // The listing tries EPSV, is refused and goes on with PASV; the download goes straight to PASV.
  // That makes one EPSV for the connection and one PASV for each of the two data connections.
  EXPECT_EQ(std::count(commands_.begin(), commands_.end(), "EPSV"), 1);
  EXPECT_EQ(std::count(commands_.begin(), commands_.end(), "PASV"), 2);
}

INSTANTIATE_FOR_EVERY_SERVER(InetPassiveFallbackTest);

// A server that dies while sending the listing: the entries that came, then the error.
class InetBrokenListingTest : public PyftpdlibFaultTest {
 protected:
  InetBrokenListingTest() : PyftpdlibFaultTest("die in the middle of a listing") {}
  void prepareServerFolder(const fs::path& root) override {
    // Fifty files are far more than the two lines sent before the server dies, so the listing is
    // sure to be cut short.
    for (int i = 0; i < 50; ++i) writeFile(root / ("file" + std::to_string(i)), "x");
  }
  testsupport::ServerOptions serverOptions() const override {
    testsupport::ServerOptions options;
    options.dieAfterListingLines = 2;
    return options;
  }
};

TEST_P(InetBrokenListingTest, EntriesThatArrivedThenTheConnectionError) {
  const Listed listed = list(connection_);
  // The first call succeeds because an entry did arrive; the error shows only after the entries
  // received have been handed out.
  EXPECT_EQ(listed.firstError, ERROR_SUCCESS);
  EXPECT_EQ(listed.entries.size(), 2u);
  EXPECT_TRUE(listed.endError == ERROR_INTERNET_CONNECTION_ABORTED ||
              listed.endError == ERROR_INTERNET_CONNECTION_RESET)
      << listed.endError;
}

INSTANTIATE_FOR_EVERY_SERVER(InetBrokenListingTest);

// The window takes at most 32,766 entries: the library delivers all of them.
class InetLargeListingTest : public InetTest {
 protected:
  std::string onlyOwnServersBecause() const override {
    return "writes 32,766 files on the served folder's disk";
  }
  static constexpr int kEntries = 32766;
  void prepareServerFolder(const fs::path& root) override {
    for (int i = 0; i < kEntries; ++i) {
      // Each descriptor is closed as soon as its empty file exists, otherwise the loop would run
      // into the limit on open files.
      const std::string name = (root / ("entry-" + std::to_string(i))).string();
      ::close(::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
  }
};

TEST_P(InetLargeListingTest, AllEntriesArrive) {
  const Listed listed = list(connection_);
  EXPECT_EQ(listed.endError, ERROR_NO_MORE_FILES);
  // This stops the test on a wrong count, before thousands of entries are checked one by one.
  ASSERT_EQ(listed.entries.size(), static_cast<std::size_t>(kEntries));
  std::vector<std::string> names;
  for (const auto& [name, attributes] : listed.entries) {
    EXPECT_EQ(attributes, FILE_ATTRIBUTE_NORMAL);
    names.push_back(name);
  }
  // The right count alone could hide a missing entry behind a duplicate, so the names are compared
  // as well.
  EXPECT_EQ(names, folderNames(serverRoot_));
}

INSTANTIATE_FOR_EVERY_SERVER(InetLargeListingTest);

}  // namespace
}  // namespace inettest
