// The listing helpers: every way a folder's listing ends, the find handle closed once on each,
// one entry found by name, entry dates and sizes, and the last reply read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/inet/wininet_helpers.h"
#include "support/fake_wininet.h"

namespace inet {
namespace {

// A listing that breaks off mid-way or ends in error only comes from a scripted library.
void list(FakeWinInet& library, std::vector<FakeWinInet::Entry> entries, DWORD endError) {
  library.listings["/"] = {std::move(entries), endError};
}

HINTERNET connect(FakeWinInet& library) {
  const HINTERNET session = library.InternetOpenA("test", 0, "", "", 0);
  return library.InternetConnectA(session, "fake", 21, "u", "p", INTERNET_SERVICE_FTP, 0, 0);
}

// Only find handles are closed here: the sessions and connections stay open.
std::size_t findsClosed(const FakeWinInet& library) {
  return library.closedHandles.size();
}

TEST(FolderEntriesTest, EveryEndingGivesWhatWasListedAndClosesTheHandleOnce) {
  struct Case {
    const char* what;
    std::vector<FakeWinInet::Entry> entries;
    DWORD endError;
    std::vector<std::string> read;
    bool opened;
  };
  const std::vector<Case> cases = {
      {"whole", {{"a"}, {"b"}, {"c"}}, ERROR_NO_MORE_FILES, {"a", "b", "c"}, true},
      {"broken off", {{"a"}, {"b"}}, ERROR_INTERNET_CONNECTION_ABORTED, {"a", "b"}, true},
      {"empty", {}, ERROR_NO_MORE_FILES, {}, false},
      {"refused", {}, ERROR_INTERNET_EXTENDED_ERROR, {}, false},
  };
  for (const Case& c : cases) {
    FakeWinInet library;
    list(library, c.entries, c.endError);
    std::vector<std::string> read;
    DWORD end = 0;
    {
      FolderEntries entries(library, connect(library));
      EXPECT_EQ(entries.opened(), c.opened) << c.what;
      entries.forEach([&](const WIN32_FIND_DATA& entry) {
        read.push_back(nameOf(entry));
        return true;
      });
      end = entries.end();
      entries.forEach([&](const WIN32_FIND_DATA&) {
        ADD_FAILURE() << c.what << ": an ended listing gives no more entries";
        return false;
      });
    }
    EXPECT_EQ(read, c.read) << c.what;
    EXPECT_EQ(end, c.endError) << c.what;
    EXPECT_EQ(findsClosed(library), c.opened ? 1u : 0u) << c.what;
  }
}

TEST(FolderEntriesTest, FindStopsAtTheFirstEntryOfTheNameThatFitsAndStillCloses) {
  FakeWinInet library;
  list(library, {{"x", FILE_ATTRIBUTE_DIRECTORY}, {"x"}, {"y"}, {"z"}}, ERROR_NO_MORE_FILES);
  std::optional<WIN32_FIND_DATA> found;
  {
    FolderEntries entries(library, connect(library));
    found = entries.find("x", [](const WIN32_FIND_DATA& entry) { return !isListedFolder(entry); });
    EXPECT_EQ(entries.end(), ERROR_SUCCESS) << "the listing goes on after a find";
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(found->dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(library.callCount("InternetFindNextFileA"), 1) << "nothing read past the entry";
  EXPECT_EQ(findsClosed(library), 1u);

  FolderEntries entries(library, connect(library));
  EXPECT_FALSE(entries.find("w"));
  EXPECT_TRUE(entries.complete());
}

TEST(FolderEntriesTest, AMovedListingIsClosedOnceByItsNewOwner) {
  FakeWinInet library;
  list(library, {{"a"}, {"b"}}, ERROR_NO_MORE_FILES);
  {
    std::optional<FolderEntries> kept;
    {
      FolderEntries entries(library, connect(library));
      kept.emplace(std::move(entries));
    }
    EXPECT_EQ(findsClosed(library), 0u);
    EXPECT_EQ(nameOf(kept->entry()), "a");
    EXPECT_TRUE(kept->next());
    EXPECT_EQ(nameOf(kept->entry()), "b");
  }
  EXPECT_EQ(findsClosed(library), 1u);
}

TEST(FindRecordTest, NameSizeAndDateReadBackWhatTheRecordHolds) {
  WIN32_FIND_DATA record;
  std::fill(std::begin(record.cFileName), std::end(record.cFileName), 'n');
  EXPECT_EQ(nameOf(record), std::string(MAX_PATH - 1, 'n')) << "never past the record";
  record.fullName = std::string(300, 'f');
  EXPECT_EQ(nameOf(record), record.fullName);

  record.nFileSizeHigh = 5;
  record.nFileSizeLow = 7;
  EXPECT_EQ(sizeOf(record), (5ull << 32) + 7);

  EXPECT_FALSE(secondsOf(FILETIME{})) << "a listing without a date";
  const FILETIME epoch = fileTimeOf(0);
  EXPECT_EQ((std::uint64_t{epoch.dwHighDateTime} << 32) | epoch.dwLowDateTime,
            116444736000000000ull);
  for (const std::int64_t seconds : {std::int64_t{0}, std::int64_t{1'797'000'000},
                                     std::int64_t{-1'000'000'000}, std::int64_t{-11'644'473'599}}) {
    EXPECT_EQ(secondsOf(fileTimeOf(seconds)), seconds);
  }
  const FILETIME before1601 = fileTimeOf(-11'644'473'600);
  EXPECT_EQ(before1601.dwHighDateTime | before1601.dwLowDateTime, 0u) << "left without a date";
}

TEST(LastReplyTest, ReadsEveryLineOfTheReplyAndNothingWithoutOne) {
  FakeWinInet library;
  EXPECT_EQ(lastReply(library).text, "");
  library.lastResponse = "230-Welcome\r\n230 Logged in.";
  EXPECT_EQ(lastReply(library).text, "230-Welcome\r\n230 Logged in.");
  library.lastResponse = std::string(5000, 'r');
  EXPECT_EQ(lastReply(library).text.size(), 5000u);
}

}  // namespace
}  // namespace inet
