// Reading the server field: what is accepted, what each part becomes, and what is refused.
#include <gtest/gtest.h>

#include "session/server_field.h"

namespace {

struct Accepted {
  const char* name;
  QString typed;
  QString server;
  QString user;      // "-" when the text names none
  QString password;  // "-" when the text names none
  QString folder;
};

class ServerFieldAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(ServerFieldAccepts, SplitsTheAddressIntoItsFields) {
  const Accepted& row = GetParam();
  const session::ServerField field = session::parseServerField(row.typed);
  ASSERT_TRUE(field.problem.isEmpty()) << field.problem.toStdString();
  EXPECT_EQ(field.server, row.server);
  EXPECT_EQ(field.hasUser ? field.user : "-", row.user);
  EXPECT_EQ(field.hasPassword ? field.password : "-", row.password);
  EXPECT_EQ(field.folder, row.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ServerFieldAccepts,
    testing::Values(
        Accepted{"HostAlone", "ftp.example.org", "ftp.example.org", "-", "-", ""},
        Accepted{"SurroundingSpaces", "  ftp.example.org \t", "ftp.example.org", "-", "-", ""},
        Accepted{"HostAndPort", "127.0.0.1:2121", "127.0.0.1:2121", "-", "-", ""},
        Accepted{"Ipv6InBrackets", "[::1]", "[::1]", "-", "-", ""},
        Accepted{"Ipv6AndPort", "[::1]:2121", "[::1]:2121", "-", "-", ""},
        Accepted{"BareIpv6", "2001:db8::7", "2001:db8::7", "-", "-", ""},
        Accepted{"UserAtHost", "anna@ftp.example.org", "ftp.example.org", "anna", "-", ""},
        Accepted{"PastedUrl", "ftp://ftp.example.org:2121/", "ftp.example.org:2121", "-", "-", ""},
        Accepted{"UrlSchemeInCapitals", "FTP://h", "h", "-", "-", ""},
        Accepted{"UrlWithLoginAndFolder", "ftp://anna:s%40cret@h:21/pub//linux/", "h:21", "anna",
                 "s@cret", "pub/linux"},
        Accepted{"EmailAsUser", "ftp://me@mail.org@h", "h", "me@mail.org", "-", ""},
        Accepted{"EmptyPassword", "ftp://anna:@h", "h", "anna", "", ""},
        Accepted{"EncodedColonInUser", "ftp://a%3Ab:c:d@h", "h", "a:b", "c:d", ""},
        // A "%" without two hex digits after it is no escape: it stays as typed.
        Accepted{"PercentThatEscapesNothing", "ftp://anna:50%off@h", "h", "anna", "50%off", ""},
        Accepted{"HostKeepsItsCapitals", "FTP.Example.ORG:21", "FTP.Example.ORG:21", "-", "-", ""},
        Accepted{"ImplicitTlsKeepsItsScheme", "ftps://anna@h:990/pub", "ftps://h:990", "anna", "-",
                 "pub"},
        Accepted{"EncodedFolder", "ftp://h/caf%C3%A9%20menu", "h", "-", "-",
                 QString::fromUtf8("caf\u00e9 menu")},
        Accepted{"SftpHostAlone", "sftp://files.example.org", "sftp://files.example.org", "-", "-",
                 ""},
        Accepted{"SftpUser", "sftp://anna@h", "sftp://h", "anna", "-", ""},
        Accepted{"SftpWholeAddress", "sftp://anna:s%40cret@h:2222/pub//linux/", "sftp://h:2222",
                 "anna", "s@cret", "pub/linux"},
        Accepted{"SftpSchemeInCapitals", "SFTP://h:22", "sftp://h:22", "-", "-", ""},
        Accepted{"SftpIpv6", "sftp://anna@[::1]:2222", "sftp://[::1]:2222", "anna", "-", ""},
        // "~" is the login folder, where the tree starts anyway.
        Accepted{"SftpHomeFolder", "sftp://h/~/docs/", "sftp://h", "-", "-", "docs"},
        Accepted{"SftpEmptyPassword", "sftp://anna:@h", "sftp://h", "anna", "", ""}),
    [](const testing::TestParamInfo<Accepted>& info) { return std::string(info.param.name); });

// ftps:// means TLS from the first byte: the library connects to the address without the
// scheme, while the field keeps it.
TEST(ServerFieldScheme, FtpsMeansImplicitTlsToTheAddressWithoutIt) {
  struct Row {
    const char* text;
    const char* address;
    bool implicitTls;
  };
  const Row rows[] = {
      {"ftps://host", "host", true},           {"FTPS://host:2990/", "host:2990", true},
      {"ftps://[::1]:990", "[::1]:990", true}, {" ftps://host", "host", true},
      {"host:21", "host:21", false},           {"ftp://host", "host", false},
  };
  for (const Row& row : rows) {
    const session::ServerField field = session::parseServerField(QString::fromLatin1(row.text));
    ASSERT_TRUE(field.problem.isEmpty()) << row.text;
    EXPECT_EQ(field.address, QString::fromLatin1(row.address)) << row.text;
    EXPECT_EQ(field.implicitTls, row.implicitTls) << row.text;
    EXPECT_EQ(field.server, (row.implicitTls ? "ftps://" : "") + field.address) << row.text;
  }
}

// Each scheme: what the library connects to, over what, and on which port when none is typed.
TEST(ServerFieldScheme, EachSchemeConnectsToItsHostAndPort) {
  struct Row {
    const char* text;
    const char* address;
    const char* host;
    inet::INTERNET_PORT port;
    bool implicitTls;
    bool sftp;
  };
  const Row rows[] = {
      {"h", "h", "h", 21, false, false},
      {"ftp://h:2121", "h:2121", "h", 2121, false, false},
      {"ftps://h", "h", "h", 990, true, false},
      {"sftp://h", "h", "h", 22, false, true},
      {"sftp://anna:pw@h:2222/x", "h:2222", "h", 2222, false, true},
      {"sftp://[::1]", "[::1]", "::1", 22, false, true},
      {"sftp://[2001:db8::7]:65535", "[2001:db8::7]:65535", "2001:db8::7", 65535, false, true},
      {"sftp://2001:db8::7", "2001:db8::7", "2001:db8::7", 22, false, true},
      {"  sFtP://H.Example.ORG  ", "H.Example.ORG", "H.Example.ORG", 22, false, true},
  };
  for (const Row& row : rows) {
    const session::ServerField field = session::parseServerField(QString::fromLatin1(row.text));
    ASSERT_TRUE(field.problem.isEmpty()) << row.text << ": " << field.problem.toStdString();
    EXPECT_EQ(field.address, QString::fromLatin1(row.address)) << row.text;
    EXPECT_EQ(field.host, QString::fromLatin1(row.host)) << row.text;
    EXPECT_EQ(field.port, row.port) << row.text;
    EXPECT_EQ(field.implicitTls, row.implicitTls) << row.text;
    EXPECT_EQ(field.sftp, row.sftp) << row.text;
  }
}

struct Refused {
  const char* name;
  QString typed;
  QString problemHolds;  // a piece of the message that says what is wrong
};

class ServerFieldRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ServerFieldRefuses, SaysWhatIsWrong) {
  const Refused& row = GetParam();
  const session::ServerField field = session::parseServerField(row.typed);
  EXPECT_TRUE(field.problem.contains(row.problemHolds)) << field.problem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ServerFieldRefuses,
    testing::Values(Refused{"OtherScheme", "http://h", "\"http://\" addresses are not supported"},
                    Refused{"SpaceInside", "ftp.example .org", "spaces"},
                    Refused{"ControlCharacter", "h\x01", "control characters"},
                    Refused{"PortNotANumber", "h:ftp", "The port \"ftp\""},
                    Refused{"PortTooLarge", "h:65536", "The port \"65536\""},
                    Refused{"PortZero", "h:0", "The port \"0\""},
                    Refused{"EmptyPort", "h:", "The port \"\""},
                    Refused{"NoHost", "ftp://anna@:21", "no host name"},
                    Refused{"NoUser", "@h", "no user name"},
                    Refused{"BadHostCharacter", "h*st", "The host name \"h*st\""},
                    Refused{"NotIpv6InBrackets", "[h]:21", "IPv6"},
                    Refused{"Ipv4InBrackets", "[127.0.0.1]:21", "IPv6"},
                    Refused{"PortAfterIpv6NotANumber", "[::1]:x", "The port \"x\""},
                    Refused{"NoHostBeforePort", ":21", "no host name"},
                    Refused{"UnclosedBracket", "[::1:21", "IPv6"},
                    Refused{"JunkAfterBracket", "[::1]x", "Only \":port\""},
                    Refused{"Ipv6WithoutBrackets", "::1:zz", "brackets"},
                    Refused{"Query", "ftp://h/?x", "\"?\""},
                    Refused{"SchemeThatOnlyStartsLikeFtps", "ftpsx://host",
                            "\"ftpsx://\" addresses"},
                    Refused{"SchemeThatOnlyEndsLikeSftp", "xsftp://host", "\"xsftp://\" addresses"},
                    Refused{"SshScheme", "ssh://host", "\"ssh://\" addresses are not supported"},
                    Refused{"SftpPortZero", "sftp://h:0", "The port \"0\""},
                    Refused{"SftpPortTooLarge", "sftp://h:65536", "The port \"65536\""},
                    Refused{"SftpPortNotANumber", "sftp://h:ssh", "The port \"ssh\""},
                    Refused{"SftpEmptyPort", "sftp://anna@h:/x", "The port \"\""},
                    Refused{"SftpIpv6PortNotANumber", "sftp://[::1]:x", "The port \"x\""},
                    Refused{"SftpNoHost", "sftp://anna:pw@", "no host name"},
                    Refused{"SftpNoUser", "sftp://:pw@h", "no user name"},
                    Refused{"SftpCarriageReturn", "sftp://h\r:22", "control characters"},
                    Refused{"SftpLineFeedInUser", "sftp://an\nna@h", "control characters"},
                    Refused{"SftpLineFeedInFolder", "sftp://h/a\nDELE b", "control characters"},
                    Refused{"SftpNul", QString::fromUtf8("sftp://h\0x", 10), "control characters"},
                    Refused{"SftpSpace", "sftp://h /x", "spaces"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// The message is shown in a box and the field is saved: a password typed in the address must
// not come back in the message.
TEST(ServerFieldRefuses, NeverRepeatsThePassword) {
  for (const char* text : {"ftp://anna:topsecret@h:99999", "sftp://anna:topsecret@h:99999"}) {
    const session::ServerField field = session::parseServerField(QString::fromLatin1(text));
    EXPECT_FALSE(field.problem.isEmpty()) << text;
    EXPECT_FALSE(field.problem.contains("topsecret")) << text;
  }
}

}  // namespace
