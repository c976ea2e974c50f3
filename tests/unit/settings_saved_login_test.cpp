// Unit tests of CheckValue.dat, Menu.dat and Connections.dat, read and written in a temporary
// working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <optional>

#include "session/server_field.h"
#include "settings/password_protection.h"
#include "settings/saved_login.h"
#include "support/temp_workdir.h"

namespace {

using settings::Login;
using settings::readCheckValueChecked;
using settings::readMenu;
using settings::writeCheckValue;
using settings::writeMenu;

// The marker tells a missing file from an empty one. The name is relative, so the file is looked
// for in the current folder.
QByteArray readFile(const char* name) {
  QFile file(QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll();
}

// The explicit truncation matters where a test writes the same name again with shorter content, as
// the loops below do.
void writeFile(const char* name, const QByteArray& bytes) {
  QFile file(QString::fromLatin1(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives -1 for a missing file, so a comparison with 0600 fails instead of reading an unset struct.
int modeOf(const char* name) {
  struct stat info {};
  if (::stat(name, &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

// Compares part by part, so a failure names the one that differs.
void expectLogin(const Login& actual, const Login& expected) {
  EXPECT_EQ(actual.server, expected.server);
  EXPECT_EQ(actual.user, expected.user);
  EXPECT_EQ(actual.password, expected.password);
}

class SavedLoginTest : public testing::Test {
 protected:
  // The settings files have relative names, so this must make its folder the current one before a
  // test runs.
  TempWorkDir workDir_;
};

TEST_F(SavedLoginTest, CheckValueIsOneNumberLineWrittenWhole) {
  // The old content is longer than the new, so writing over it without cutting the file would
  // leave a tail, and the last field would still decide.
  writeFile(settings::kCheckValueFile, "\"something much longer\"\r\n2\r\n1\r\n");
  ASSERT_TRUE(writeCheckValue(true));
  EXPECT_EQ(readFile(settings::kCheckValueFile), "1\r\n");
  EXPECT_TRUE(readCheckValueChecked());
  ASSERT_TRUE(writeCheckValue(false));
  EXPECT_EQ(readFile(settings::kCheckValueFile), "2\r\n");
  EXPECT_FALSE(readCheckValueChecked());
}

struct CheckValueCase {
  const char* name;
  // Keeps no file apart from an empty one, though both must read as not checked.
  std::optional<QByteArray> content;  // nullopt: no file
  bool checked;
};

class CheckValueReadTest : public SavedLoginTest,
                           public testing::WithParamInterface<CheckValueCase> {};

TEST_P(CheckValueReadTest, LastFieldDecides) {
  if (GetParam().content) writeFile(settings::kCheckValueFile, *GetParam().content);
  EXPECT_EQ(readCheckValueChecked(), GetParam().checked);
}

// Only the last field counts, and only the number 1 checks the box. In `1\r\n2\r\n` that is 2; in
// `1\r\n\r\n` it is the empty second line, so the 1 before it doesn't help. An unclosed quote
// still gives the text 1, which stands for the number.
const CheckValueCase kCheckValueCases[] = {
    {"Missing", std::nullopt, false},
    {"Empty", "", false},
    {"One", "1\r\n", true},
    {"Two", "2\r\n", false},
    {"OneTwoOne", "1\r\n2\r\n1\r\n", true},
    {"OneThenTwo", "1\r\n2\r\n", false},
    {"QuotedOne", "\"1\"\r\n", true},
    {"Zero", "0\r\n", false},
    {"OtherNumber", "11\r\n", false},
    {"NotANumber", "yes\r\n", false},
    {"NotANumberAfterOne", "1\r\nabc\r\n", false},
    {"NoFinalLineEnd", "1", true},
    {"LfOnly", "2\n1\n", true},
    {"SpacesAround", "  1  \r\n", true},
    {"TrailingEmptyLineIsTheLastField", "1\r\n\r\n", false},
    {"TruncatedQuote", "\"1", true},
    {"BinaryGarbage", QByteArray("\x00\xff\x01\"\r", 5), false},
};

INSTANTIATE_TEST_SUITE_P(Table, CheckValueReadTest, testing::ValuesIn(kCheckValueCases),
                         [](const auto& info) { return info.param.name; });

// The batches' number of connections: one number line; anything else reads as none.
TEST_F(SavedLoginTest, ConnectionsAreOneNumberLine) {
  EXPECT_EQ(settings::readConnections(), std::nullopt) << "no file";
  ASSERT_TRUE(settings::writeConnections(7));
  EXPECT_EQ(readFile(settings::kConnectionsFile), "7\r\n");
  EXPECT_EQ(settings::readConnections(), 7);
  // 99999999999 is a valid number field but more than an int's 2147483647, so it must give none
  // rather than a cut-off value. Quoted digits count as a number here too.
  const std::pair<QByteArray, std::optional<int>> rows[] = {
      {"2\r\n", 2},
      {"\"3\"\r\n", 3},
      {"many\r\n", std::nullopt},
      {"", std::nullopt},
      {"99999999999\r\n", std::nullopt},
  };
  for (const auto& [content, expected] : rows) {
    SCOPED_TRACE(content.toStdString());
    writeFile(settings::kConnectionsFile, content);
    EXPECT_EQ(settings::readConnections(), expected);
  }
}

TEST_F(SavedLoginTest, UnreadableOrUnwritableNamesFailQuietly) {
  // Folders under the files' names can't be opened for reading or writing, which makes both
  // directions fail even for root.
  ASSERT_TRUE(QDir().mkdir(settings::kCheckValueFile));
  ASSERT_TRUE(QDir().mkdir(settings::kMenuFile));
  EXPECT_FALSE(readCheckValueChecked());
  // A failed read gives an empty login, the same as a missing file, so the caller gets no error to
  // handle.
  expectLogin(readMenu(), {});
  EXPECT_FALSE(writeCheckValue(true));
  EXPECT_FALSE(writeMenu({"srv", "usr", "pw"}));
}

struct MenuCase {
  const char* name;
  std::optional<QByteArray> content;  // nullopt: no file
  Login login;
};

class MenuReadTest : public SavedLoginTest, public testing::WithParamInterface<MenuCase> {};

TEST_P(MenuReadTest, ReadsTheLastTriple) {
  if (GetParam().content) writeFile(settings::kMenuFile, *GetParam().content);
  expectLogin(readMenu(), GetParam().login);
}

// Fields are taken in threes and the last complete three win; a part of one after it is ignored,
// so a, b, c, d gives a, b, c. Only when no three are complete do the fields present fill the
// login from the front. An unquoted `0123` keeps its zero because the digits are used, not the
// number. A protected password that can't be opened comes back empty, while server and user are
// kept.
const MenuCase kMenuCases[] = {
    {"Missing", std::nullopt, {}},
    {"Empty", "", {}},
    {"OneTriple", "\"srv\"\r\n\"usr\"\r\n\"pw\"\r\n", {"srv", "usr", "pw"}},
    {"TwoTriplesSecondWins",
     "\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"e\"\r\n\"f\"\r\n",
     {"d", "e", "f"}},
    {"TrailingPartTripleIgnored", "\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n", {"a", "b", "c"}},
    {"TrailingEmptyLineIgnored", "\"a\"\r\n\"b\"\r\n\"c\"\r\n\r\n", {"a", "b", "c"}},
    {"OnlyServer", "\"srv\"\r\n", {"srv", "", ""}},
    {"ServerAndUser", "\"srv\"\r\n\"usr\"\r\n", {"srv", "usr", ""}},
    {"TruncatedInPassword", "\"srv\"\r\n\"usr\"\r\n\"pa", {"srv", "usr", "pa"}},
    {"NoFinalLineEnd", "\"srv\"\r\n\"usr\"\r\n\"pw\"", {"srv", "usr", "pw"}},
    {"LfOnly", "\"srv\"\n\"usr\"\n\"pw\"\n", {"srv", "usr", "pw"}},
    {"UnquotedOlderFile", "srv\r\nusr\r\n0123\r\n", {"srv", "usr", "0123"}},
    {"PlainPasswordOfOlderFile",
     "\"srv\"\r\n\"usr\"\r\n\"old secret\"\r\n",
     {"srv", "usr", "old secret"}},
    {"UndecryptablePassword", "\"srv\"\r\n\"usr\"\r\n\"vtp1:AAAA\"\r\n", {"srv", "usr", ""}},
    {"QuoteInServerLosesTail", "\"ab\"cd\"\r\n\"usr\"\r\n\"pw\"\r\n", {"ab", "usr", "pw"}},
    {"Utf8",
     "\"s\xc3\xa9rv\"\r\n\"\xe5\x90\x8d\"\r\n\"pw\"\r\n",
     {QString::fromUtf8("s\xc3\xa9rv"), QString::fromUtf8("\xe5\x90\x8d"), "pw"}},
};

INSTANTIATE_TEST_SUITE_P(Table, MenuReadTest, testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return info.param.name; });

class MenuRoundTripTest : public SavedLoginTest, public testing::WithParamInterface<Login> {};

// Reading back needs the same user key that writeMenu used, which stays in place for the length of
// the test.
TEST_P(MenuRoundTripTest, SavedLoginComesBackUnchanged) {
  ASSERT_TRUE(writeMenu(GetParam()));
  expectLogin(readMenu(), GetParam());
}

// A quote appears in a password only: that field is written in its protected form, which has no
// quotes, whereas a server is written as it is and would be cut at one.
INSTANTIATE_TEST_SUITE_P(Logins, MenuRoundTripTest,
                         testing::Values(Login{"ftp.example.com", "alice", "s3cret"},
                                         Login{"", "", ""}, Login{"a,b", "c, d", "e,f,"},
                                         Login{"  lead", "trail  ", " both "},
                                         Login{"127.0.0.1:2121", "", "pw"}, Login{"srv", "usr", ""},
                                         Login{QString::fromUtf8("h\xc3\xb6st"),
                                               QString::fromUtf8("J\xc3\xbcrgen"),
                                               QString::fromUtf8("p\xc3\xa4ss\"word")},
                                         Login{"sftp://files.example.org:2222", "anna", "pw"},
                                         Login{"sftp://[::1]", "", ""}));

// The saved server keeps its scheme, so the restored login connects over SFTP again, on the
// same port.
TEST_F(SavedLoginTest, AnSftpServerComesBackAsSftp) {
  ASSERT_TRUE(writeMenu({"sftp://[::1]:2222", "anna", "pw"}));
  // Takes the text through the file and the parser in turn, so losing the scheme, the brackets or
  // the port in either would show.
  const session::ServerField field = session::parseServerField(readMenu().server);
  ASSERT_TRUE(field.problem.isEmpty()) << field.problem.toStdString();
  EXPECT_TRUE(field.sftp);
  EXPECT_EQ(field.server, "sftp://[::1]:2222");
  EXPECT_EQ(field.host, "::1");
  EXPECT_EQ(field.port, 2222);
}

TEST_F(SavedLoginTest, MenuHoldsThreeQuotedLinesAndNoClearPassword) {
  ASSERT_TRUE(writeMenu({"srv", "", "hunter2-Zq9"}));
  const QByteArray bytes = readFile(settings::kMenuFile);
  // The empty user still gets its own `""` line. Without it the password would move up and be read
  // as the user.
  ASSERT_TRUE(bytes.startsWith("\"srv\"\r\n\"\"\r\n\"vtp1:")) << bytes.toStdString();
  EXPECT_TRUE(bytes.endsWith("\"\r\n"));
  EXPECT_EQ(bytes.count("\r\n"), 3);
  // Two quotes for each of the three fields, so the protected password adds none.
  EXPECT_EQ(bytes.count('"'), 6);
  EXPECT_FALSE(bytes.contains("hunter2"));
  EXPECT_EQ(modeOf(settings::kMenuFile), 0600);
}

TEST_F(SavedLoginTest, MenuIsRewrittenWholeAndPrivate) {
  writeFile(settings::kMenuFile, QByteArray(4096, 'x'));
  // The old file is open to others, so the 0600 below must come from the save and not from the
  // umask.
  ASSERT_EQ(::chmod(settings::kMenuFile, 0644), 0);
  ASSERT_TRUE(writeMenu({"", "", ""}));
  EXPECT_EQ(modeOf(settings::kMenuFile), 0600);
  // The protected password is random base64 and may hold an 'x'; the old bytes are a long run.
  EXPECT_FALSE(readFile(settings::kMenuFile).contains(QByteArray(16, 'x')));
  // An empty login takes 73 bytes: 40 bytes of nonce and MAC are 56 base64 characters, 65 with
  // prefix, quotes and line end, and the two empty lines add 4 each.
  EXPECT_LT(readFile(settings::kMenuFile).size(), 200);
  expectLogin(readMenu(), {});
  // Lists files only, so the folder holding the key doesn't count, while a temporary file left by
  // the save would.
  EXPECT_EQ(QDir().entryList(QDir::Files), (QStringList{settings::kMenuFile}));
}

TEST_F(SavedLoginTest, WithoutAKeyThePasswordIsSavedEmpty) {
  writeFile("file", "x");
  // The data folder would have to lie below a regular file, so no key can be made.
  qputenv("XDG_DATA_HOME", QFile::encodeName(workDir_.path() + "/file/data"));
  // The save still succeeds: server and user are written, and the password is left out rather than
  // stored in clear.
  ASSERT_TRUE(writeMenu({"srv", "usr", "hunter2-Zq9"}));
  EXPECT_EQ(readFile(settings::kMenuFile), "\"srv\"\r\n\"usr\"\r\n\"\"\r\n");
  expectLogin(readMenu(), {"srv", "usr", ""});
}

TEST_F(SavedLoginTest, QuoteInServerIsWrittenAsItIsAndLaterFieldsSurvive) {
  ASSERT_TRUE(writeMenu({"ab\"cd", "usr", "pw"}));
  EXPECT_TRUE(readFile(settings::kMenuFile).startsWith("\"ab\"cd\"\r\n\"usr\"\r\n"));
  // The reader ends the value at the first inner quote and skips to the line end. That costs the
  // server its tail, but user and password keep their places.
  expectLogin(readMenu(), {"ab", "usr", "pw"});
}

TEST_F(SavedLoginTest, BinaryGarbageFilesReadWithoutCrash) {
  // A fixed seed, so a failing round can be repeated.
  QRandomGenerator random(7);
  for (int round = 0; round < 200; ++round) {
    QByteArray bytes(random.bounded(256), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random.bounded(256));
    writeFile(settings::kCheckValueFile, bytes);
    writeFile(settings::kMenuFile, bytes);
    // The result doesn't matter for random bytes; the call only has to come back.
    readCheckValueChecked();
    const Login login = readMenu();
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so a longer result would mean
    // text that wasn't in the file. The password is left out of the sum.
    EXPECT_LE(login.server.size() + login.user.size(), bytes.size());
  }
}

}  // namespace
