// The batch's names: checked and numbered byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/batch_engine.h"
#include "transfer/batch_names.h"

namespace {

using namespace transfer;

TEST(BatchNamesTest, NamesThatNoLocalFileOrCommandCanCarryAreTold) {
  // The NUL case passes its length, 3; built from the bare literal, the string would end at the
  // NUL and be the valid name "a".
  const std::vector<std::string> refused = {"",     ".",    "..",   "a/b", std::string("a\0b", 3),
                                            "a\\b", "a\rb", "a\nb", "\x01"};
  for (const std::string& name : refused) {
    EXPECT_FALSE(localNameProblem(name).empty()) << name;
  }
  // Only "." and ".." are refused for their dots, so "..." passes, and so does a name that is not
  // valid UTF-8.
  for (const std::string name : {"a.txt", "...", ".hidden", "caf\xe9", "with space"}) {
    EXPECT_EQ(localNameProblem(name), "") << name;
  }
  EXPECT_FALSE(commandNameProblem("a\rb").empty());
  EXPECT_EQ(commandNameProblem("a\\b"), "");  // a server may take it; only the local side can't
}

// The number goes before the last dot only: "a.tar.gz" with 3 gives "a.tar (3).gz". A leading dot
// starts no extension, so ".profile" is numbered at its end.
TEST(BatchNamesTest, ARenamedTargetIsNumberedBeforeItsExtension) {
  const std::tuple<std::string, int, std::string> rows[] = {{"name.ext", 1, "name (1).ext"},
                                                            {"name", 2, "name (2)"},
                                                            {".profile", 1, ".profile (1)"},
                                                            {"a.tar.gz", 3, "a.tar (3).gz"}};
  for (const auto& [name, n, numbered] : rows) EXPECT_EQ(numberedName(name, n), numbered);
}

}  // namespace
