// The engine's pure protocol pieces: reply pairing, PWD, FEAT and size replies, listed sizes,
// server texts, ASCII upload line ends, find records and the handle table.
#include <gtest/gtest.h>

#include "platform/inet/find_data.h"
#include "platform/inet/ftp_transcript.h"
#include "platform/inet/handle_table.h"
#include "platform/inet/line_endings.h"
#include "platform/inet/listed_sizes.h"
#include "platform/inet/server_address.h"

namespace inet {
namespace {

// Sent bytes and received lines come in separately, and the transcript matches them by order. A
// line counts as a command only once its CR LF has been sent.
TEST(TranscriptTest, PairsRepliesWithCommandsAcrossGreetingPreliminaryAndMultiLineReplies) {
  Transcript transcript;
  transcript.replyLine("220 hello\r\n");
  // The "RE" at the end is kept and joined with the next bytes to make "RETR a".
  EXPECT_EQ(transcript.commandBytesSent("FEAT\r\nRE"), std::vector<std::string>{"FEAT"});
  // "211-" opens a reply that lasts until a line starting with "211 ", so these three lines
  // together answer one command.
  for (const char* line : {"211-Features:\r\n", " MLST type*;\r\n", "211 End\r\n"}) {
    transcript.replyLine(line);
  }
  EXPECT_EQ(transcript.commandBytesSent("TR a\r\n"), std::vector<std::string>{"RETR a"});
  transcript.replyLine("150 Opening\r\n");
  transcript.replyLine("226 Done\r\n");
  const auto& exchanges = transcript.exchanges();
  // The four are the greeting under an empty command, FEAT, and RETR twice: once with its
  // preliminary 150 and once with the final 226.
  ASSERT_EQ(exchanges.size(), 4u);
  EXPECT_EQ(exchanges[0].command, "");
  EXPECT_TRUE(transcript.sawGreeting());
  EXPECT_EQ(transcript.replyTo("FEAT")->text, "211-Features:\r\n MLST type*;\r\n211 End");
  EXPECT_EQ(exchanges[2].command, "RETR a");
  EXPECT_EQ(exchanges[2].reply.code, 150);
  // Of the two replies to RETR the later one is returned. The stored text lacks the final line end
  // but keeps those inside a multi-line reply.
  EXPECT_EQ(transcript.replyTo("RETR a")->text, "226 Done");
  EXPECT_EQ(transcript.lastReply()->code, 226);
}

TEST(TranscriptTest, NoGreetingOnAReusedConnectionAndForeignLinesIgnored) {
  Transcript transcript;
  (void)transcript.commandBytesSent("CWD /\r\n");
  // This line has no reply code, so it makes no exchange and doesn't use up the waiting CWD.
  transcript.replyLine("Content-Length: 5\r\n");
  transcript.replyLine("250 ok\r\n");
  // A command was already waiting when the first reply came, so the 250 answers it and isn't taken
  // for a greeting.
  EXPECT_FALSE(transcript.sawGreeting());
  EXPECT_EQ(transcript.replyTo("CWD /")->code, 250);
  EXPECT_EQ(transcript.exchanges().size(), 1u);
}

// The path ends at the first quote that isn't doubled, so text after it doesn't matter. Any code
// but 257 gives nothing, even with a quoted path in the text.
TEST(PwdReplyTest, DoubledQuotesAreOneQuote) {
  EXPECT_EQ(directoryFromPwdReply({257, "257 \"/a \"\"b\"\" c\" is current"}), "/a \"b\" c");
  EXPECT_EQ(directoryFromPwdReply({257, "257 \"/\" is the current directory"}), "/");
  EXPECT_EQ(directoryFromPwdReply({550, "550 \"/x\" no"}), std::nullopt);
  EXPECT_EQ(directoryFromPwdReply({257, "257 no quotes"}), std::nullopt);
}

TEST(FeatReplyTest, FindsMlstAndUtf8InAnyCase) {
  const auto pyftpdlib = featuresFromReply(
      {211, "211-Features supported:\r\n EPRT\r\n MLST type*;size*;\r\n utf8\r\n211 End FEAT."});
  EXPECT_TRUE(pyftpdlib.mlst);
  EXPECT_TRUE(pyftpdlib.utf8);
  const auto vsftpd = featuresFromReply({211, "211-Features:\r\n EPSV\r\n UTF8\r\n211 End"});
  EXPECT_FALSE(vsftpd.mlst);
  EXPECT_TRUE(vsftpd.utf8);
  // The refusal repeats the feature names in its text, and that must not switch them on.
  EXPECT_FALSE(featuresFromReply({500, "500 FEAT? MLST UTF8"}).mlst);
}

TEST(SizeReplyTest, ASizeOnlyWhereTheReplyIsAboutOne) {
  // A file name can itself look like a size: in the first row "(1 bytes)" belongs to the name and
  // the last parentheses count. Only the opening codes 150 and 125 are read, and a negative number
  // gives no size.
  const std::pair<Reply, std::optional<std::uint64_t>> opening[] = {
      {{150, "150 Opening BINARY mode data connection for a (1 bytes) (10000 bytes)."}, 10000},
      {{125, "125 Data connection already open (7 bytes)."}, 7},
      {{150, "150 File status okay. About to open data connection."}, std::nullopt},
      {{150, "150 Opening (-3 bytes)."}, std::nullopt},
      {{226, "226 Done (5 bytes)."}, std::nullopt},
  };
  for (const auto& [reply, size] : opening)
    EXPECT_EQ(sizeFromOpeningReply(reply), size) << reply.text;
  // The largest 64-bit value is accepted; one more is refused instead of wrapping round to 0. The
  // number must be all that follows the code on a single line.
  const std::pair<Reply, std::optional<std::uint64_t>> size[] = {
      {{213, "213 10000"}, 10000},
      {{213, "213 18446744073709551615"}, UINT64_MAX},
      {{213, "213 18446744073709551616"}, std::nullopt},
      {{213, "213 10000 bytes"}, std::nullopt},
      {{213, "213-\r\n 10000\r\n213 End"}, std::nullopt},
      {{550, "550 10000"}, std::nullopt},
  };
  for (const auto& [reply, value] : size) EXPECT_EQ(sizeFromSizeReply(reply), value) << reply.text;
}

ListingEntry listed(std::string name, std::uint64_t size, EntryKind kind = EntryKind::File) {
  return ListingEntry{std::move(name), kind, size, std::nullopt, {}, 0, {}, {}, {}};
}

// find() takes a full path and looks for its last part in the folder before it. "/sub/", "/sub"
// and "/sub//a.txt" all lead to the same folder.
TEST(ListedSizesTest, AFileIsFoundInItsFolderAmongTheLastListed) {
  ListedSizes sizes;
  sizes.remember("/", std::vector{listed("a.txt", 1), listed("dir", 4096, EntryKind::Directory),
                                  listed("link", 9, EntryKind::Link)});
  sizes.remember("/sub/", std::vector{listed("a.txt", 2)});
  EXPECT_EQ(sizes.find("/a.txt"), 1u);
  EXPECT_EQ(sizes.find("/sub/a.txt"), 2u);
  EXPECT_EQ(sizes.find("/sub//a.txt"), 2u);
  EXPECT_EQ(sizes.find("/other/a.txt"), std::nullopt);
  EXPECT_EQ(sizes.find("/b.txt"), std::nullopt);
  // A link's listed size is its target's name; a folder has none worth checking.
  EXPECT_EQ(sizes.find("/link"), std::nullopt);
  EXPECT_EQ(sizes.find("/dir"), std::nullopt);
  // Listed again: the new sizes, not the old ones beside them.
  sizes.remember("/sub", std::vector{listed("a.txt", 3)});
  EXPECT_EQ(sizes.find("/sub/a.txt"), 3u);
  // The newest folder is kept whatever its size; older ones within bounds of folders and files.
  sizes.remember("/many", std::vector<ListingEntry>(1'000'000, listed("x", 5)));
  // All the million entries are called x and have size 5, so it doesn't matter which of them is
  // found.
  EXPECT_EQ(sizes.find("/many/x"), 5u);
  EXPECT_EQ(sizes.find("/sub/a.txt"), std::nullopt);
  // This adds 17 folders with one file each, one more than are kept: "/0" drops out as the oldest
  // while "/1" to "/16" stay.
  for (int folder = 0; folder <= 16; ++folder) {
    sizes.remember("/" + std::to_string(folder), std::vector{listed("y", 1)});
  }
  EXPECT_EQ(sizes.find("/0/y"), std::nullopt);
  EXPECT_EQ(sizes.find("/1/y"), 1u);
  EXPECT_EQ(sizes.find("/16/y"), 1u);
}

// The port is used only when the text has none: "host:2121" with 99 stays at 2121. With 0 and no
// port in the text, 21 is taken.
struct AddressRow {
  std::string text;
  INTERNET_PORT port;
  std::optional<std::string> authority;  // nullopt: refused
};

class ServerAddressTest : public testing::TestWithParam<AddressRow> {};

TEST_P(ServerAddressTest, ReadsHostAndPort) {
  const auto address = parseServerAddress(GetParam().text, GetParam().port);
  ASSERT_EQ(address.has_value(), GetParam().authority.has_value());
  if (address) {
    EXPECT_EQ(address->urlAuthority(), *GetParam().authority);
  }
}

// A bare IPv6 address gets brackets, since its own colons would otherwise run into the port. Ports
// 0 and 65536 lie just outside the range and are refused, as are a user name or a path. The name
// "invalid" counts only as the last label, in any case and with or without a closing dot, so
// "invalid.example.com" passes.
INSTANTIATE_TEST_SUITE_P(
    Rows, ServerAddressTest,
    testing::Values(
        AddressRow{"ftp.example.com", 0, "ftp.example.com:21"},
        AddressRow{"ftp.example.com", 2121, "ftp.example.com:2121"},
        AddressRow{"host:2121", 0, "host:2121"}, AddressRow{"host:2121", 99, "host:2121"},
        AddressRow{"10.0.0.1:990", 0, "10.0.0.1:990"}, AddressRow{"[::1]:2121", 0, "[::1]:2121"},
        AddressRow{"[::1]", 0, "[::1]:21"}, AddressRow{"fe80::1", 0, "[fe80::1]:21"},
        AddressRow{"", 0, std::nullopt}, AddressRow{"host:", 0, std::nullopt},
        AddressRow{"host:0", 0, std::nullopt}, AddressRow{"host:65536", 0, std::nullopt},
        AddressRow{"host:21x", 0, std::nullopt}, AddressRow{"user@host", 0, std::nullopt},
        AddressRow{"host/path", 0, std::nullopt}, AddressRow{"[::1]x", 0, std::nullopt},
        AddressRow{"[::1", 0, std::nullopt}, AddressRow{"[::1]:", 0, std::nullopt},
        // Brackets and many colons hold an IPv6 address, nothing else.
        AddressRow{"[127.0.0.1]", 0, std::nullopt}, AddressRow{"1:2:3", 0, std::nullopt},
        // Reserved names never resolve and are not sent to a resolver.
        AddressRow{"no-such-host.invalid", 0, std::nullopt},
        AddressRow{"x.INVALID.:21", 0, std::nullopt}, AddressRow{"invalid", 0, std::nullopt},
        AddressRow{"invalid.example.com", 0, "invalid.example.com:21"}));

// Works on bytes, so the two UTF-8 bytes of one letter become "%C3%A9". The slash is encoded too:
// a whole path passed in one call would lose its separators. A raw ";type=a" would be read in an
// FTP URL as the transfer mode.
TEST(PercentEncodeTest, KeepsOnlyUnreservedBytes) {
  EXPECT_EQ(percentEncode("a b;type=a?#%/\xC3\xA9~_.-"), "a%20b%3Btype%3Da%3F%23%25%2F%C3%A9~_.-");
}

// What reaches libcurl from a file, which then turns each LF into CR LF.
std::string afterRemover(const std::string& text, std::size_t cut) {
  // One remover handles both pieces, so a CR at the end of the first can wait for the byte that
  // follows it.
  CrBeforeLfRemover remover;
  std::string out;
  remover.convert(std::string_view(text).substr(0, cut), out);
  remover.convert(std::string_view(text).substr(cut), out);
  // A CR at the very end of the file has no LF after it and is released only here.
  remover.finish(out);
  return out;
}

// "d\r\r\n" loses just the CR next to the LF. Left in, that CR would be doubled once libcurl adds
// its own.
TEST(CrBeforeLfRemoverTest, DropsOnlyCrBeforeLfWhereverTheFileIsCut) {
  const std::string text = "a\r\nb\nc\rd\r\r\ne\r";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    EXPECT_EQ(afterRemover(text, cut), "a\nb\nc\rd\r\ne\r") << "cut at " << cut;
  }
}

TEST(FindDataTest, AttributesAndNameCutToMaxPathLessOne) {
  WIN32_FIND_DATA record;
  // The name buffer starts full of x, so a missing terminator shows up in the comparison below.
  std::fill(std::begin(record.cFileName), std::end(record.cFileName), 'x');
  // The size is split into two 32-bit halves: 5 goes to the high one and 7 to the low one. The
  // name is longer than the buffer and must leave room for its terminator.
  fillFindData({std::string(300, 'n'), EntryKind::File, (5ull << 32) + 7, 0, {}, 0, {}, {}, {}},
               record);
  EXPECT_EQ(record.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(std::string(record.cFileName), std::string(MAX_PATH - 1, 'n'));
  EXPECT_EQ(record.nFileSizeHigh, 5u);
  EXPECT_EQ(record.nFileSizeLow, 7u);
  // 1970-01-01 in 100 ns steps since 1601.
  EXPECT_EQ((std::uint64_t{record.ftLastWriteTime.dwHighDateTime} << 32) |
                record.ftLastWriteTime.dwLowDateTime,
            116444736000000000ull);
  // The same record is filled again, so "d" has to be ended properly in a buffer still full of n.
  fillFindData({"d", EntryKind::Directory, 0, std::nullopt, {}, 0, {}, {}, {}}, record);
  EXPECT_EQ(record.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(std::string(record.cFileName), "d");
}

TEST(FindPatternTest, StarDotStarTakesNamesWithoutDots) {
  // A plain wildcard match would demand a dot here; "*.*" follows the Windows habit of meaning
  // every name.
  EXPECT_TRUE(matchesPattern("*.*", "README"));
  EXPECT_TRUE(matchesPattern("", "x"));
  EXPECT_TRUE(matchesPattern("*.txt", "a.txt"));
  EXPECT_FALSE(matchesPattern("*.txt", "a.bin"));
}

TEST(HandleTableTest, ClosingASessionClosesWhatHangsOnItAndHandlesAreNotReused) {
  HandleTable table;
  const HINTERNET session = table.add(std::make_shared<SessionObject>());
  auto connection = std::make_shared<HandleObject>();
  // The parent is set before add(), because add() refuses an object whose parent is no longer in
  // the table.
  connection->parent = session;
  const HINTERNET connected = table.add(connection);
  auto find = std::make_shared<FindObject>();
  find->parent = connected;
  const HINTERNET found = table.add(find);
  EXPECT_TRUE(table.hasFindOn(connected));
  // Removal follows the parents down: the session, its connection and the find on that connection
  // make three.
  EXPECT_EQ(table.remove(session).size(), 3u);
  EXPECT_EQ(table.find(connected), nullptr);
  EXPECT_EQ(table.find(found), nullptr);
  EXPECT_TRUE(table.remove(session).empty());
  auto orphan = std::make_shared<HandleObject>();
  orphan->parent = session;
  EXPECT_EQ(table.add(orphan), 0u);  // its session is gone
  // A caller may still hold the closed session's handle, so the new object must not answer to it.
  const HINTERNET next = table.add(std::make_shared<SessionObject>());
  EXPECT_NE(next, 0u);
  EXPECT_NE(next, session);
}

}  // namespace
}  // namespace inet
