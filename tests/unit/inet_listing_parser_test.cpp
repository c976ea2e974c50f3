// Listing lines of every format -> entries, line by line and as whole listings cut anywhere.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/inet/listing_parser.h"

namespace inet {
namespace {

// Turns calendar fields into seconds since 1970 in UTC. timegm ignores the local time zone, so the
// expected values come out the same on every machine. With the time left out the result is
// midnight, which is what a listing line with a year instead of a time stands for.
std::int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so June 2024 is stored as 124 and 5.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return timegm(&parts);
}

// Mid-June: "Jan 31 12:00" is this year, "Dec 31 12:00" would be in the future: last year.
const std::int64_t kNow = utc(2024, 6, 15, 12, 0);

// The fields are given by position: name, kind, size, modified time, link target, then the rest
// left empty. A new or moved field in ListingEntry has to be carried through all three helpers and
// the rows that spell out an entry themselves.
ListingEntry file(std::string name, std::uint64_t size, std::int64_t modified) {
  return {std::move(name), EntryKind::File, size, modified, {}, 0, {}, {}, {}};
}
ListingEntry folder(std::string name, std::uint64_t size, std::int64_t modified) {
  return {std::move(name), EntryKind::Directory, size, modified, {}, 0, {}, {}, {}};
}
// The target sits in the fifth field, which file() and folder() leave empty.
ListingEntry link(std::string name, std::string target, std::uint64_t size, std::int64_t modified) {
  return {std::move(name), EntryKind::Link, size, modified, std::move(target), 0, {}, {}, {}};
}
// The same entry with the owner, group and permissions its line shows.
ListingEntry owned(ListingEntry entry, std::string owner, std::string group, std::uint16_t mode) {
  // The entry is this function's own copy, so a result of file(), folder() or link() can be passed
  // straight in.
  entry.owner = std::move(owner);
  entry.group = std::move(group);
  entry.mode = mode;
  return entry;
}

// One line and the entry it should give. An expected value of nullopt means that the line must be
// skipped. The label becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique within its suite; "dot_dot" can appear under both Unix and Dos
// because the prefixes differ.
struct LineRow {
  const char* label;
  ListingFormat format;
  std::string line;
  std::optional<ListingEntry> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const LineRow& row, std::ostream* out) {
  *out << row.label;
}

// One fixture for the Unix, Dos and Mlsd rows below, so all three go through the same checks.
class ListingLineTest : public testing::TestWithParam<LineRow> {};

// Compares field by field and leaves out owner, group and mode: the expected entries here don't
// carry them even where the line shows them. ListingFactsTest checks those.
TEST_P(ListingLineTest, ReadsTheEntry) {
  const LineRow& row = GetParam();
  // The fixed kNow keeps dates without a year from changing their meaning as real time passes.
  const auto entry = parseListingLine(row.line, row.format, kNow);
  // Stops the test unless both sides hold an entry or both are empty. After the return on the next
  // line, row.expected can therefore be dereferenced.
  ASSERT_EQ(entry.has_value(), row.expected.has_value()) << row.line;
  if (!entry) return;
  EXPECT_EQ(entry->name, row.expected->name);
  EXPECT_EQ(entry->kind, row.expected->kind);
  EXPECT_EQ(entry->size, row.expected->size);
  EXPECT_EQ(entry->modified, row.expected->modified);
  EXPECT_EQ(entry->linkTarget, row.expected->linkTarget);
}

// The Unix and the DOS rows both use this value, so the parser has to tell the two layouts apart
// from the line itself.
constexpr auto kList = ListingFormat::List;
constexpr auto kMlsd = ListingFormat::Mlsd;

// The name begins after exactly one space behind the date, so "12:00  two  spaces " gives " two
// spaces " with its outer spaces. An arrow splits the name only on lines starting with "l"; in a
// plain file it belongs to the name. In "link_without_name" nothing stands before the arrow, so
// there is no entry. A device is listed as a file, and of its "1,   3" the last number is taken as
// the size.
INSTANTIATE_TEST_SUITE_P(
    Unix, ListingLineTest,
    testing::Values(
        LineRow{"vsftpd_file", kList,
                "-rw-r--r--    1 1000     1000         4096 Jan 31 12:00 a.txt",
                file("a.txt", 4096, utc(2024, 1, 31, 12, 0))},
        LineRow{"folder", kList, "drwxr-xr-x    2 1000     1000         4096 Mar 01 09:05 sub",
                folder("sub", 4096, utc(2024, 3, 1, 9, 5))},
        LineRow{"year_instead_of_time", kList,
                "-rw-r--r--    1 1000     1000            5 Jan 31  2020 old.txt",
                file("old.txt", 5, utc(2020, 1, 31))},
        LineRow{"time_after_now_is_last_year", kList,
                "-rw-r--r--    1 1000     1000            5 Dec 31 23:59 late.txt",
                file("late.txt", 5, utc(2023, 12, 31, 23, 59))},
        LineRow{"without_group", kList, "-rw-r--r-- 1 owner 1234 Feb 02 10:00 nogroup.txt",
                file("nogroup.txt", 1234, utc(2024, 2, 2, 10, 0))},
        LineRow{"named_owner_and_group", kList,
                "-rw-r--r--   1 alice    staff          7 Feb  2 10:00 named.txt",
                file("named.txt", 7, utc(2024, 2, 2, 10, 0))},
        LineRow{"link_split_at_arrow", kList,
                "lrwxrwxrwx    1 1000     1000            3 Jan 31 12:00 link -> sub",
                link("link", "sub", 3, utc(2024, 1, 31, 12, 0))},
        LineRow{"link_with_spaces", kList,
                "lrwxrwxrwx    1 1000     1000            3 Jan 31 12:00 a b -> c d",
                link("a b", "c d", 3, utc(2024, 1, 31, 12, 0))},
        LineRow{"arrow_in_a_plain_file_stays", kList,
                "-rw-r--r--    1 1000     1000            1 Jan 31 12:00 x -> y",
                file("x -> y", 1, utc(2024, 1, 31, 12, 0))},
        LineRow{"total_line", kList, "total 12", std::nullopt},
        LineRow{"no_name", kList, "-rw-r--r--    1 1000     1000            1 Jan 31 12:00 ",
                std::nullopt},
        LineRow{"link_without_name", kList,
                "lrwxrwxrwx    1 1000     1000            3 Jan 31 12:00  -> sub", std::nullopt},
        LineRow{"device", kList, "crw-rw-rw-    1 root     root       1,   3 Jan 31 12:00 null",
                file("null", 3, utc(2024, 1, 31, 12, 0))},
        LineRow{"leading_trailing_and_double_spaces", kList,
                "drwxr-xr-x    2 1000     1000         4096 Jan 31 12:00  two  spaces ",
                folder(" two  spaces ", 4096, utc(2024, 1, 31, 12, 0))},
        LineRow{"name_looking_like_a_date", kList,
                "-rw-r--r--    1 1000     1000            9 Jan 31 12:00 Feb 02 10:00 x",
                file("Feb 02 10:00 x", 9, utc(2024, 1, 31, 12, 0))},
        LineRow{"long_iso_time", kList, "-rw-r--r-- 1 user group 10 2020-01-31 12:00 iso.txt",
                file("iso.txt", 10, utc(2020, 1, 31, 12, 0))},
        LineRow{"dot", kList, "drwxr-xr-x    2 1000     1000         4096 Jan 31 12:00 .",
                std::nullopt},
        LineRow{"dot_dot", kList, "drwxr-xr-x    2 1000     1000         4096 Jan 31 12:00 ..",
                std::nullopt},
        LineRow{"dot_file_kept", kList,
                "-rw-r--r--    1 1000     1000            1 Jan 31 12:00 .hidden",
                file(".hidden", 1, utc(2024, 1, 31, 12, 0))},
        LineRow{"garbage", kList, "this is no listing line", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// Two-digit years fall on both sides of 2000: 20 is 2020 and 99 is 1999. 12:00AM is hour 0,
// 12:30PM stays 12:30 and 03:04PM is 15:04. Without AM or PM the hour is read as 24-hour time, so
// 23:59 is fine while 13:00PM rejects the whole line. "iis_leading_space_kept" has one space more
// after <DIR> than "folder_pm", and that extra space belongs to the name; the narrow layout has a
// single space there, which doesn't.
INSTANTIATE_TEST_SUITE_P(
    Dos, ListingLineTest,
    testing::Values(
        LineRow{"folder_pm", kList, "01-31-20  03:04PM       <DIR>          a folder",
                folder("a folder", 0, utc(2020, 1, 31, 15, 4))},
        LineRow{"midnight_12am", kList, "01-31-20  12:00AM                 1234 a file.txt",
                file("a file.txt", 1234, utc(2020, 1, 31, 0, 0))},
        LineRow{"noon_12pm", kList, "01-31-20  12:30PM                    5 noon.txt",
                file("noon.txt", 5, utc(2020, 1, 31, 12, 30))},
        LineRow{"morning_am", kList, "12-01-99  09:15AM                    5 old.txt",
                file("old.txt", 5, utc(1999, 12, 1, 9, 15))},
        LineRow{"iis_leading_space_kept", kList, "01-31-20  03:04PM       <DIR>           lead",
                folder(" lead", 0, utc(2020, 1, 31, 15, 4))},
        LineRow{"file_trailing_spaces_kept", kList,
                "01-31-20  03:04PM                    7 trail  ",
                file("trail  ", 7, utc(2020, 1, 31, 15, 4))},
        LineRow{"four_digit_year_narrow_layout", kList, "01-31-2020  01:00AM <DIR> x",
                folder("x", 0, utc(2020, 1, 31, 1, 0))},
        LineRow{"twenty_four_hour", kList, "01-31-20  23:59 42 late",
                file("late", 42, utc(2020, 1, 31, 23, 59))},
        LineRow{"thirteen_pm_is_no_time", kList, "01-31-20  13:00PM 1 x", std::nullopt},
        LineRow{"dot_dot", kList, "01-31-20  03:04PM       <DIR>          ..", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// The name is everything after the one space that ends the facts, so "size=1;  sp  x " gives " sp
// x " and a semicolon in the name stays. A missing size is read as 0, a missing modify fact as no
// time at all. A fact is cut at its first "=", which leaves "OS.unix=slink:/srv/target" whole as
// the type's value. When a later type fact replaces that one, the link target has to go too. The
// cdir and pdir types are the folder itself and its parent, and give no entry in any case of
// letters.
INSTANTIATE_TEST_SUITE_P(
    Mlsd, ListingLineTest,
    testing::Values(
        LineRow{"pyftpdlib_file", kMlsd,
                "modify=20201231235959;perm=radfwMT;size=3;type=file;unique=fe00ga72227; a.txt",
                file("a.txt", 3, utc(2020, 12, 31, 23, 59, 59))},
        LineRow{"folder", kMlsd, "modify=20200101000000;perm=el;size=4096;type=dir; sub",
                folder("sub", 4096, utc(2020, 1, 1))},
        LineRow{"facts_in_any_case", kMlsd, "Type=DIR;Size=0;Modify=20200101000000; Up",
                folder("Up", 0, utc(2020, 1, 1))},
        LineRow{"name_with_spaces", kMlsd, "type=file;size=1;  sp  x ",
                ListingEntry{" sp  x ", EntryKind::File, 1, std::nullopt, {}, 0, {}, {}, {}}},
        LineRow{"name_with_semicolon", kMlsd, "type=file;size=1; a;b=c",
                ListingEntry{"a;b=c", EntryKind::File, 1, std::nullopt, {}, 0, {}, {}, {}}},
        LineRow{"fraction_of_seconds", kMlsd, "modify=20201231235959.123;type=file; f",
                file("f", 0, utc(2020, 12, 31, 23, 59, 59))},
        LineRow{"cdir", kMlsd, "type=cdir;modify=20200101000000; /home/x", std::nullopt},
        LineRow{"pdir", kMlsd, "type=pdir;modify=20200101000000; ..", std::nullopt},
        LineRow{"cdir_upper_case", kMlsd, "Type=CDir; .", std::nullopt},
        LineRow{"proftpd_symlink", kMlsd, "type=OS.unix=slink:/srv/target;size=6; ln",
                ListingEntry{"ln", EntryKind::Link, 6, std::nullopt, "/srv/target", 0, {}, {}, {}}},
        LineRow{"repeated_type_fact_last_wins", kMlsd,
                "type=OS.unix=slink:/srv/target;size=2;type=dir; d",
                ListingEntry{"d", EntryKind::Directory, 2, std::nullopt, {}, 0, {}, {}, {}}},
        LineRow{"no_name", kMlsd, "type=file;size=1;", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// Owner, group and permissions as Unix-style listings show them; none where a line has none.
struct FactsRow {
  const char* label;
  ListingFormat format;
  std::string line;
  std::string owner;
  std::string group;
  // Empty when the line shows no permissions or they can't be read, which is different from a mode
  // of 0.
  std::optional<std::uint16_t> mode;
};

void PrintTo(const FactsRow& row, std::ostream* out) {
  *out << row.label;
}

class ListingFactsTest : public testing::TestWithParam<FactsRow> {};

// Every row must give an entry, even those with bad permissions: letters or numbers that can't be
// read cost the mode, not the file.
TEST_P(ListingFactsTest, ReadsOwnerGroupAndPermissions) {
  const FactsRow& row = GetParam();
  const auto entry = parseListingLine(row.line, row.format, kNow);
  ASSERT_TRUE(entry) << row.line;
  EXPECT_EQ(entry->owner, row.owner);
  EXPECT_EQ(entry->group, row.group);
  EXPECT_EQ(entry->mode, row.mode);
}

// Modes are octal. In "-rwsr-Sr-t" the s, S and t set 04000, 02000 and 01000; a small s or t
// includes the execute bit and a capital S doesn't, so the digits are 7, 4 and 5 and the mode is
// 07745. In a device line without a group, "1," must not be taken for one. An MLSD mode of 017777
// is above 07777 and is dropped, and owner and group names win although the numbers come first.
INSTANTIATE_TEST_SUITE_P(
    Formats, ListingFactsTest,
    testing::Values(
        FactsRow{"vsftpd", kList, "-rw-r-----    1 1000     1001            5 Jan 31 12:00 a",
                 "1000", "1001", 0640},
        FactsRow{"named", kList, "drwxr-x--x   2 alice    staff          7 Feb  2 10:00 d", "alice",
                 "staff", 0751},
        FactsRow{"without_group", kList, "-rw-r--r-- 1 owner 1234 Feb 02 10:00 g", "owner", "",
                 0644},
        FactsRow{"device_numbers_are_no_group", kList,
                 "crw-rw-rw-    1 root     1,   3 Jan 31 12:00 null", "root", "", 0666},
        FactsRow{"special_bits", kList, "-rwsr-Sr-t    1 0        0            1 Jan 31 12:00 s",
                 "0", "0", 07745},
        FactsRow{"acl_mark_after_the_letters", kList,
                 "-rw-r--r--+   1 1000     1000            1 Jan 31 12:00 acl", "1000", "1000",
                 0644},
        FactsRow{"unreadable_letters_tell_nothing", kList,
                 "-rw-q--r--    1 1000     1000            1 Jan 31 12:00 q", "1000", "1000",
                 std::nullopt},
        FactsRow{"mlsd_numbers", kMlsd,
                 "type=file;size=1;unix.mode=0644;unix.uid=1000;unix.gid=50; f", "1000", "50",
                 0644},
        FactsRow{"mlsd_names_win_over_numbers", kMlsd,
                 "unix.uid=1000;unix.owner=alice;unix.gid=50;unix.group=staff;type=file; f",
                 "alice", "staff", std::nullopt},
        FactsRow{"mlsd_mode_out_of_range", kMlsd, "type=file;unix.mode=017777; f", "", "",
                 std::nullopt},
        FactsRow{"pyftpdlib_default_facts", kMlsd,
                 "modify=20201231235959;perm=radfwMT;size=3;type=file; a", "", "", std::nullopt},
        FactsRow{"dos", kList, "01-31-20  12:00AM                 1234 b.txt", "", "",
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// A whole listing, fed in two pieces cut at every byte, with CR LF and with LF.
struct ListingRow {
  // The lines carry no line ends, since the test adds each kind in turn. The expected list holds
  // only real entries and is shorter wherever lines are skipped.
  const char* label;
  ListingFormat format;
  std::vector<std::string> lines;
  std::vector<ListingEntry> expected;
};

void PrintTo(const ListingRow& row, std::ostream* out) {
  *out << row.label;
}

class WholeListingTest : public testing::TestWithParam<ListingRow> {};

// Takes the path of a listing that arrives in two chunks: one splitter sees both pieces, so it has
// to keep an unfinished line between the calls, and each complete line then goes to the parser.
std::vector<ListingEntry> parseInTwoPieces(const std::string& text, std::size_t cut,
                                           ListingFormat format) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  splitter.feed(std::string_view(text).substr(0, cut), lines);
  splitter.feed(std::string_view(text).substr(cut), lines);
  // Hands over what is left after the last line end. The texts here all end with one, so this must
  // not add a line.
  splitter.finish(lines);
  std::vector<ListingEntry> entries;
  for (const std::string& line : lines) {
    // Lines such as "total 8", "." or "type=cdir" give no entry and are passed over.
    if (auto entry = parseListingLine(line, format, kNow)) entries.push_back(*entry);
  }
  return entries;
}

TEST_P(WholeListingTest, SameEntriesWhereverTheListingIsCut) {
  const ListingRow& row = GetParam();
  for (const std::string lineEnd : {"\r\n", "\n"}) {
    std::string text;
    for (const std::string& line : row.lines) text += line + lineEnd;
    // Both ends are included, so an empty first and an empty second piece are covered. With CR LF
    // some cuts fall between the two bytes, where the CR can't be judged until the next piece
    // comes.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      // Whole entries are compared, owner, group and mode included, which is why the Unix rows
      // need owned(). The assertion ends the test at the first bad cut instead of reporting the
      // same fault for each later one.
      ASSERT_EQ(parseInTwoPieces(text, cut, row.format), row.expected)
          << "cut at " << cut << (lineEnd.size() == 2 ? " with CR LF" : " with LF");
    }
  }
}

TEST(LineSplitterTest, LastLineWithoutLineEndComesAtFinish) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  splitter.feed("a\r\nb", lines);
  // "b" is held back because its line may still go on. The splitter appends to the vector, so "a"
  // is still there after finish().
  EXPECT_EQ(lines, std::vector<std::string>{"a"});
  splitter.finish(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

// Only the one CR directly before the LF belongs to the line end: "a\rb\r\r\n" keeps its first two
// CRs.
TEST(LineSplitterTest, CrInsideALineStays) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  splitter.feed("a\rb\r\r\n", lines);
  EXPECT_EQ(lines, std::vector<std::string>{"a\rb\r"});
}

// The Unix listing has six lines and three entries, the MLSD one four lines and two entries. The
// MLSD folder has no size fact and so counts as 0 bytes.
INSTANTIATE_TEST_SUITE_P(
    Formats, WholeListingTest,
    testing::Values(
        ListingRow{"unix",
                   kList,
                   {"total 8", "drwxr-xr-x    2 1000     1000         4096 Jan 31 12:00 .",
                    "drwxr-xr-x    2 1000     1000         4096 Jan 31 12:00 ..",
                    "drwxr-xr-x    2 1000     1000         4096 Jan 31 12:00  a dir ",
                    "-rw-r--r--    1 1000     1000            5 Jan 31  2020 f.txt",
                    "lrwxrwxrwx    1 1000     1000            3 Jan 31 12:00 ln -> sub"},
                   {owned(folder(" a dir ", 4096, utc(2024, 1, 31, 12, 0)), "1000", "1000", 0755),
                    owned(file("f.txt", 5, utc(2020, 1, 31)), "1000", "1000", 0644),
                    owned(link("ln", "sub", 3, utc(2024, 1, 31, 12, 0)), "1000", "1000", 0777)}},
        ListingRow{"dos",
                   kList,
                   {"01-31-20  03:04PM       <DIR>          a folder",
                    "01-31-20  12:00AM                 1234 b.txt"},
                   {folder("a folder", 0, utc(2020, 1, 31, 15, 4)),
                    file("b.txt", 1234, utc(2020, 1, 31, 0, 0))}},
        ListingRow{
            "mlsd",
            kMlsd,
            {"type=cdir;modify=20200101000000; .", "type=pdir;modify=20200101000000; ..",
             "type=dir;modify=20200101000000; x y", "type=file;size=2;modify=20200101000000; z"},
            {folder("x y", 0, utc(2020, 1, 1)), file("z", 2, utc(2020, 1, 1))}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace inet

// A line past the bound ends the splitting at once, its bytes freed, whatever the pieces.
TEST(LineSplitterTest, ALineLongerThanTheBoundEndsTheSplitting) {
  // The text is 47 bytes long, so the pieces run from single bytes to everything in one call.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{100}}) {
    // The bound is ten bytes without the line end: "0123456789" just fits and "0123456789A" is one
    // too many.
    inet::LineSplitter splitter(10);
    std::vector<std::string> lines;
    const std::string bytes = "short\r\n0123456789\nexactly10c\n0123456789A\nafter\n";
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
      // Feeding goes on after the long line. "after" would fit the bound but must not appear,
      // because the splitter doesn't start again.
      splitter.feed(std::string_view(bytes).substr(i, piece), lines);
    }
    // The beginning of the long line must not come out here as if it were a last line without an
    // end.
    splitter.finish(lines);
    EXPECT_TRUE(splitter.lineTooLong());
    EXPECT_EQ(lines, (std::vector<std::string>{"short", "0123456789", "exactly10c"}));
  }
}
