// Mapping tree paths to server directories, with the login directory at "/" and below it.
#include "remote/remote_path.h"

#include <gtest/gtest.h>

namespace {

struct Row {
  QString path;
  QString server;
  QString atRoot;     // login directory "/"
  QString belowHome;  // login directory "/home/u"
};

class ServerDirectory : public testing::TestWithParam<Row> {};

TEST_P(ServerDirectory, MapsBelowTheLoginDirectory) {
  const Row& row = GetParam();
  EXPECT_EQ(remote::serverDirectory(row.path, row.server, "/"), row.atRoot);
  EXPECT_EQ(remote::serverDirectory(row.path, row.server, "/home/u"), row.belowHome);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ServerDirectory,
    testing::Values(Row{"S", "S", "/", "/home/u"}, Row{"S/a", "S", "/a", "/home/u/a"},
                    Row{"S/a/b", "S", "/a/b", "/home/u/a/b"}, Row{"S/a/", "S", "/a/", "/home/u/a/"},
                    // Paths without the server text are sent unchanged.
                    Row{"/a", "S", "/a", "/a"}, Row{"\\", "S", "\\", "\\"},
                    // Only a path that starts with the server text is below it.
                    Row{"x/S/a", "S", "x/S/a", "x/S/a"},
                    // Case-sensitive search.
                    Row{"s/a", "S", "s/a", "s/a"},
                    // An empty server text is found at the start: the path is kept as it is.
                    Row{"/a", "", "/a", "/home/u/a"},
                    Row{"ftp.example.com:21/docs", "ftp.example.com:21", "/docs", "/home/u/docs"},
                    Row{"h/a b/ c ", "h", "/a b/ c ", "/home/u/a b/ c "}));

TEST(ServerDirectory, ToleratesATrailingSlashOrNoLoginDirectory) {
  EXPECT_EQ(remote::serverDirectory("S/a", "S", "/home/u/"), "/home/u/a");
  EXPECT_EQ(remote::serverDirectory("S", "S", "/home/u/"), "/home/u");
  EXPECT_EQ(remote::serverDirectory("S/a", "S", ""), "/a");
  EXPECT_EQ(remote::serverDirectory("S", "S", ""), "/");
}

// What a user may name a file or folder on the server: nothing a command can't carry, and
// nothing that names another place.
TEST(PlainName, RefusesWhatNamesAnotherPlaceOrEndsACommand) {
  const std::pair<QString, bool> rows[] = {
      {"report.txt", true},
      {".hidden", true},
      {"a b", true},
      {"...", true},
      {QString(QChar(0xDCFF)), true},  // a byte that is no UTF-8, sent back as it was
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"/", false},
      {"a\rb", false},
      {"a\nb", false},
      {QString("a") + QChar(0) + "b", false},
      {"tab\there", false},
  };
  for (const auto& [name, plain] : rows) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(remote::isPlainName(name), plain);
    if (!plain) {
      EXPECT_TRUE(remote::plainNameRule(name).contains("can't be a name"));
    }
  }
}

}  // namespace
