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

}  // namespace
