// Which listed names a delete may act on, and which names a new folder may have.
#include <gtest/gtest.h>

#include "remote/server_files.h"
#include "remote/tree_delete.h"

namespace {

struct ListedName {
  std::string name;
  bool mayActOn;
};

// Listed in the folder "docs".
TEST(TreeDeleteNames, OnlyNamesThatStayInTheirFolderAreActedOn) {
  const std::vector<ListedName> rows{{"plan.txt", true},
                                     {".hidden", true},
                                     {"...", true},
                                     {"with space ", true},
                                     {"docs.bak", true},
                                     {"", false},
                                     {".", false},
                                     {"..", false},
                                     {"docs", false},
                                     {"../keep", false},
                                     {"/keep", false},
                                     {"sub/../../keep", false},
                                     {"a/b", false},
                                     {"/", false},
                                     {std::string("nul\0name", 8), false},
                                     {std::string(1, '\0'), false}};
  for (const ListedName& row : rows) {
    EXPECT_EQ(remote::mayActOn(row.name, "docs"), row.mayActOn) << row.name;
  }
}

TEST(NewFolderNames, NamesNoFolderCanHaveAreRefused) {
  for (const QString& name : QStringList{"fresh", "two words", ".hidden", "...", "é"})
    EXPECT_TRUE(remote::isNewFolderName(name)) << name.toStdString();
  for (const QString& name :
       QStringList{"", ".", "..", "a/b", "/", "x\ny", "x\ry", QString("x") + QChar(0)})
    EXPECT_FALSE(remote::isNewFolderName(name)) << name.toStdString();
}

}  // namespace
