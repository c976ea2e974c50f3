// Taking one server's names out of an OpenSSH known_hosts file: a table of files, then real
// files on disk, checked against OpenSSH's own ssh-keygen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "settings/known_host_lines.h"

namespace {

using settings::SshServer;

// Hashed names as OpenSSH's `ssh-keygen -H` wrote them for "h.example", "[h.example]:2222" and
// "other.example".
constexpr const char* kHashedHost = "|1|BRV/x+DWj+owQNKrHU5HdsdgrVY=|tRY3KGu+dUq/GGD2rvh+SEVd5lU=";
// The port is part of the hashed text, so one host on two ports gives two unrelated hashes. A
// hashed entry holds its own salt ahead of the hash, and finding a server means hashing its name
// again with that salt and comparing.
constexpr const char* kHashedHostPort =
    "|1|vITOmmwRBCNZe/P/ilaAABpRBPk=|fur5xwzbluSvb/wPV8ehauf+Zjg=";
constexpr const char* kHashedOther = "|1|vDnNeIeEXG1XMDwUmUQPRxgEq40=|ehn1axowP1q3Vtx5XgWyMLKm9xw=";

// One file, one server to take out of it, and what must come back. The texts are compared byte for
// byte, so a row also fixes line ends, blanks and the order of the lines.
struct Row {
  const char* name;
  QByteArray file;
  SshServer server;
  QByteArray left;  // the file afterwards
  // Counts repeats: LineEndsAsTheyWere holds h.example on two lines and expects 2.
  int removed;
};

// The keys K1 to K3 differ so that the text left over shows which line went. The first operand is
// made a QByteArray because two plain char pointers can't be added.
QByteArray hashedFile() {
  return QByteArray(kHashedHost) + " ssh-ed25519 K1\n" + kHashedHostPort + " ssh-ed25519 K2\n" +
         kHashedOther + " ssh-ed25519 K3\n";
}

const Row kRows[] = {
    {"PlainHost",
     "h.example ssh-ed25519 K1\nother.example ssh-ed25519 K2\n",
     {"h.example"},
     "other.example ssh-ed25519 K2\n",
     1},
    // The bare host is port 22's name: another port's forgetting leaves it.
    {"HostOnAPort",
     "[h.example]:2222 ssh-ed25519 K1\n[h.example]:2200 ssh-ed25519 K2\nh.example ssh-rsa K3\n",
     {"h.example", 2222},
     "[h.example]:2200 ssh-ed25519 K2\nh.example ssh-rsa K3\n",
     1},
    {"Port22LeavesOtherPorts",
     "[h.example]:2222 ssh-ed25519 K1\nh.example ssh-ed25519 K2\n[h.example]:22 ssh-rsa K3\n",
     {"h.example"},
     "[h.example]:2222 ssh-ed25519 K1\n",
     2},
    {"NameListsKeepTheOtherNames",
     "h.example,192.0.2.1 ssh-ed25519 K1\n192.0.2.7,H.EXAMPLE,[h.example]:2222 ssh-rsa K2\n",
     {"h.example"},
     "192.0.2.1 ssh-ed25519 K1\n192.0.2.7,[h.example]:2222 ssh-rsa K2\n",
     2},
    {"CaseOfTheTypedHost", "h.example ssh-ed25519 K1\n", {"H.Example"}, "", 1},
    {"CommentsAndBlankLinesStay",
     "# h.example is ours\n\n   \nh.example ssh-ed25519 K1 h.example\n# end\n",
     {"h.example"},
     "# h.example is ours\n\n   \n# end\n",
     1},
    {"MarkersPatternsAndNegationsStay",
     "@revoked h.example ssh-ed25519 K0\n@cert-authority *.example ssh-ed25519 K1\n"
     "*.example ssh-ed25519 K2\n!h.example,other ssh-ed25519 K3\nh.exampl? ssh-rsa K4\n",
     {"h.example"},
     "@revoked h.example ssh-ed25519 K0\n@cert-authority *.example ssh-ed25519 K1\n"
     "*.example ssh-ed25519 K2\n!h.example,other ssh-ed25519 K3\nh.exampl? ssh-rsa K4\n",
     0},
    {"SimilarNamesStay",
     "h.example.org ssh-ed25519 K1\nxh.example ssh-ed25519 K2\n[h.example]:22222 ssh-rsa K3\n",
     {"h.example", 2222},
     "h.example.org ssh-ed25519 K1\nxh.example ssh-ed25519 K2\n[h.example]:22222 ssh-rsa K3\n",
     0},
    {"LineEndsAsTheyWere",
     "other ssh-ed25519 K1\r\nh.example ssh-ed25519 K2\r\n  h.example\tssh-rsa K3\nlast ssh-rsa K4",
     {"h.example"},
     "other ssh-ed25519 K1\r\nlast ssh-rsa K4",
     2},
    {"Ipv6",
     "::1 ssh-ed25519 K1\n[::1]:2222 ssh-ed25519 K2\n[::2]:2222 ssh-ed25519 K3\n",
     {"::1", 2222},
     "::1 ssh-ed25519 K1\n[::2]:2222 ssh-ed25519 K3\n",
     1},
    {"Ipv6OnPort22",
     "::1 ssh-ed25519 K1\n[::1]:2222 ssh-ed25519 K2\n",
     {"::1"},
     "[::1]:2222 ssh-ed25519 K2\n",
     1},
    {"HashedHost",
     hashedFile(),
     {"h.example"},
     QByteArray(kHashedHostPort) + " ssh-ed25519 K2\n" + kHashedOther + " ssh-ed25519 K3\n",
     1},
    {"HashedHostOnAPort",
     hashedFile(),
     {"h.example", 2222},
     QByteArray(kHashedHost) + " ssh-ed25519 K1\n" + kHashedOther + " ssh-ed25519 K3\n",
     1},
    {"HashedOtherHostsStay", hashedFile(), {"elsewhere.example"}, hashedFile(), 0},
    {"BrokenHashesStay",
     "|1|notbase64|x ssh-ed25519 K1\n|1|| ssh-ed25519 K2\n",
     {"h.example"},
     "|1|notbase64|x ssh-ed25519 K1\n|1|| ssh-ed25519 K2\n",
     0},
    {"EmptyFile", "", {"h.example"}, "", 0},
};

// Needs no folder or set-up, since withoutServer works on bytes in memory.
class KnownHostLines : public testing::TestWithParam<Row> {};

TEST_P(KnownHostLines, TakesOutTheServersNamesAlone) {
  const Row& row = GetParam();
  const settings::KnownHostsEdit edit = settings::withoutServer(row.file, row.server);
  EXPECT_EQ(edit.text, row.left);
  // The count alone wouldn't tell which entry was matched wrongly, so a failure prints what was
  // taken out.
  EXPECT_EQ(edit.removed.size(), row.removed) << edit.removed.join(u' ').toStdString();
}

// The row's name becomes the end of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, KnownHostLines, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The names found, in the form ssh-keygen -R takes, hashed or not.
TEST(KnownHostNames, AreTheServersNamesTheFileHeld) {
  struct Case {
    QByteArray file;
    SshServer server;
    QStringList names;
  };
  // A hashed name can't be read back, so the first case expects the name built from the server
  // asked for. The third has the same name on two lines, once in capitals, and expects it once, in
  // small letters.
  const Case cases[] = {
      {hashedFile(), {"h.example", 2222}, {"[h.example]:2222"}},
      {"h.example ssh-rsa K1\n[h.example]:22 ssh-rsa K2\n",
       {"h.example"},
       {"h.example", "[h.example]:22"}},
      {"[H.EXAMPLE]:2222 ssh-rsa K1\n[h.example]:2222 ssh-rsa K2\n",
       {"H.Example", 2222},
       {"[h.example]:2222"}},
      {"other.example ssh-rsa K1\n", {"h.example"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings::withoutServer(c.file, c.server).names, c.names) << c.file.toStdString();
  }
}

// The brackets appear only with a port other than 22. They also part an IPv6 address from its
// port: `::1` with 2222 is `[::1]:2222`, where a bare `::1:2222` would read as a longer address.
TEST(SshServerName, IsTheNameKnownHostsLinesUse) {
  EXPECT_EQ((SshServer{"h.example"}).name(), "h.example");
  EXPECT_EQ((SshServer{"h.example", 2222}).name(), "[h.example]:2222");
  EXPECT_EQ((SshServer{"::1", 2222}).name(), "[::1]:2222");
}

// Gives each test a folder of its own. No known_hosts exists in it until a test calls write() or
// makes one, which the missing-file test relies on.
class KnownHostsFile : public testing::Test {
 protected:
  QString path(const QString& name = QStringLiteral("known_hosts")) const {
    return dir_.filePath(name);
  }
  // ASSERT macros need a function returning void and leave only this helper, not the test that
  // called it. The file is closed on return, so ssh-keygen and read() see all the bytes.
  void write(const QByteArray& bytes) {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  // The marker keeps a file that can't be opened apart from an empty one, which would otherwise
  // both come back as no bytes.
  QByteArray read() {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
  }
  // OpenSSH's own answer: does the file hold a key for `name`?
  bool sshKeygenFinds(const QString& name) {
    QProcess process;
    // The arguments go to the program as a list, without a shell, so the brackets in
    // `[h.example]:2222` arrive as they are.
    process.start(QStringLiteral("ssh-keygen"),
                  {QStringLiteral("-F"), name, QStringLiteral("-f"), path()});
    EXPECT_TRUE(process.waitForFinished(10000));
    // Both signs are asked for: a zero exit code with nothing printed counts as not found.
    return process.exitCode() == 0 && !process.readAllStandardOutput().isEmpty();
  }

  QTemporaryDir dir_;
};

// A file that held the server is rewritten, private to its owner; one that did not is left as
// it was, its mode included.
TEST_F(KnownHostsFile, ForgettingRewritesTheFileOnlyWhenItHeldTheServer) {
  struct Case {
    QByteArray file;
    QStringList removed;
    QByteArray left;
    unsigned mode;
  };
  // Both cases start at mode 0644, so the mode afterwards tells whether the file was replaced:
  // 0600 after a rewrite, still 0644 where nothing was found.
  const Case cases[] = {
      {"h.example ssh-ed25519 K1\n# kept\nother.example ssh-ed25519 K2\n",
       {"h.example"},
       "# kept\nother.example ssh-ed25519 K2\n",
       0600},
      {"other.example ssh-ed25519 K2\n", {}, "other.example ssh-ed25519 K2\n", 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    write(c.file);
    // Set in each round, because the first case leaves the file at 0600 and truncating it in
    // write() keeps that mode.
    ASSERT_TRUE(QFile::setPermissions(
        path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const auto removed = settings::forgetServer(path(), {"h.example"});
    // The optional tells failure from finding nothing: empty optional for a file that couldn't be
    // handled, empty list for one without the server.
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, c.removed);
    EXPECT_EQ(read(), c.left);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, c.mode);
  }
}

TEST_F(KnownHostsFile, AMissingFileHoldsNothingAndIsNotMade) {
  const auto removed = settings::forgetServer(path(), {"h.example"});
  ASSERT_TRUE(removed);
  EXPECT_TRUE(removed->isEmpty());
  EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(KnownHostsFile, WhatCantBeReadIsLeftAlone) {
  // A folder under the file's name exists but can't be opened as a file, and that holds for root
  // too, unlike a file with its read permission taken away.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("known_hosts")));
  EXPECT_FALSE(settings::forgetServer(path(), {"h.example"}));
  EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(KnownHostsFile, AFileThatCantBeWrittenStaysAsItWas) {
  write("h.example ssh-ed25519 K1\n");
  // The file is replaced through a temporary file beside it: a folder closed to writing keeps it.
  ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner));
  if (QFileInfo(dir_.path()).isWritable()) GTEST_SKIP() << "running as root: nothing is closed";
  // EXPECT rather than ASSERT, so that a failure here still reaches the lines that open the folder
  // again.
  EXPECT_FALSE(settings::forgetServer(path(), {"h.example"}));
  // Without write permission on the folder, QTemporaryDir couldn't delete the file in it at the
  // end.
  ASSERT_TRUE(
      QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  EXPECT_EQ(read(), "h.example ssh-ed25519 K1\n");
}

// Real keys, hashed by OpenSSH, and OpenSSH asked afterwards what the file still holds.
TEST_F(KnownHostsFile, OpenSshFindsNoKeyOfTheForgottenServerAndEveryOtherStill) {
  const QString keyFile = path(QStringLiteral("host_key"));
  QProcess keygen;
  keygen.start(QStringLiteral("ssh-keygen"),
               {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                QStringLiteral("-N"), QString(), QStringLiteral("-f"), keyFile});
  ASSERT_TRUE(keygen.waitForFinished(10000));
  ASSERT_EQ(keygen.exitCode(), 0) << keygen.readAllStandardError().toStdString();
  QFile publicKey(keyFile + QStringLiteral(".pub"));
  ASSERT_TRUE(publicKey.open(QIODevice::ReadOnly));
  // A .pub line is type, key and comment. Only the first two fields are kept, as `ssh-ed25519
  // <key>`, ready to follow a host name.
  const QByteArray key = publicKey.readAll().trimmed().split(' ').mid(0, 2).join(' ');
  const QStringList names = {"h.example", "[h.example]:2222", "[h.example]:2200", "other.example",
                             "[::1]:2222"};
  QByteArray file;
  // The same key stands under all five names, so only the names tell the lines apart: removal by
  // key would empty the file.
  for (const QString& name : names) file += name.toUtf8() + ' ' + key + '\n';
  write(file);
  QProcess hash;
  // Hashes the names in place and keeps the plain text in a second file ending in .old; the checks
  // below look at known_hosts alone.
  hash.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-H"), QStringLiteral("-f"), path()});
  ASSERT_TRUE(hash.waitForFinished(10000));
  ASSERT_EQ(hash.exitCode(), 0);
  // Makes sure the removal below really meets hashed names. Base64 has no dot, so neither a hash
  // nor the key can hold this text by chance.
  ASSERT_FALSE(read().contains("h.example")) << "every name hashed";

  const auto removed = settings::forgetServer(path(), {"h.example", 2222});
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->size(), 1);
  EXPECT_FALSE(sshKeygenFinds("[h.example]:2222"));
  // The bare host and port 2200 matter most here: they share the host with the forgotten entry and
  // differ in the port alone.
  for (const char* kept : {"h.example", "[h.example]:2200", "other.example", "[::1]:2222"}) {
    EXPECT_TRUE(sshKeygenFinds(QString::fromLatin1(kept))) << kept;
  }
}

}  // namespace
