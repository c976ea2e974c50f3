// The batch's names and paths: joined, resolved and checked byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/batch.h"
#include "transfer/batch_names.h"

namespace {

using namespace transfer;

TEST(BatchNamesTest, PathsJoinAndSplitByteForByte) {
  const std::tuple<std::string, std::string, std::string> joins[] = {{"/a", "b", "/a/b"},
                                                                     {"/", "b", "/b"},
                                                                     {"", "b", "b"},
                                                                     {"/a/", "b c", "/a/b c"},
                                                                     {"/a", "\xff\r", "/a/\xff\r"}};
  for (const auto& [folder, name, path] : joins) EXPECT_EQ(joinPath(folder, name), path);
  const std::tuple<std::string, std::string, std::string> splits[] = {
      {"/a/b", "/a", "b"}, {"/b", "/", "b"}, {"/a/b/", "/a", "b"}, {"b", "", "b"}};
  for (const auto& [path, parent, last] : splits) {
    EXPECT_EQ(parentOf(path), parent) << path;
    EXPECT_EQ(lastPart(path), last) << path;
  }
}

TEST(BatchNamesTest, ALinksTargetResolvesAgainstItsFolder) {
  const std::tuple<std::string, std::string, std::optional<std::string>> rows[] = {
      {"/tree/sub", "..", "/tree"},
      {"/tree/sub", "../..", "/"},
      {"/tree/sub", "../../..", std::nullopt},
      {"/tree/sub", "/elsewhere/./x/", "/elsewhere/x"},
      {"/tree/sub", "./deeper//again", "/tree/sub/deeper/again"},
  };
  for (const auto& [base, target, resolved] : rows) {
    EXPECT_EQ(resolvedPath(base, target), resolved) << base << " " << target;
  }
}

TEST(BatchNamesTest, NamesThatNoLocalFileOrCommandCanCarryAreTold) {
  const std::vector<std::string> refused = {"",     ".",    "..",   "a/b", std::string("a\0b", 3),
                                            "a\\b", "a\rb", "a\nb", "\x01"};
  for (const std::string& name : refused) {
    EXPECT_FALSE(localNameProblem(name).empty()) << name;
  }
  for (const std::string name : {"a.txt", "...", ".hidden", "caf\xe9", "with space"}) {
    EXPECT_EQ(localNameProblem(name), "") << name;
  }
  EXPECT_FALSE(commandNameProblem("a\rb").empty());
  EXPECT_EQ(commandNameProblem("a\\b"), "");  // a server may take it; only the local side can't
}

TEST(BatchNamesTest, ARenamedTargetIsNumberedBeforeItsExtension) {
  const std::tuple<std::string, int, std::string> rows[] = {{"name.ext", 1, "name (1).ext"},
                                                            {"name", 2, "name (2)"},
                                                            {".profile", 1, ".profile (1)"},
                                                            {"a.tar.gz", 3, "a.tar (3).gz"}};
  for (const auto& [name, n, numbered] : rows) EXPECT_EQ(numberedName(name, n), numbered);
}

}  // namespace
