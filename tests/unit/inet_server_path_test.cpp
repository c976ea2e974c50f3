// Server paths: joined, split and resolved byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/inet/server_path.h"

namespace {

using namespace inet;

TEST(ServerPathTest, PathsJoinAndSplitByteForByte) {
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

TEST(ServerPathTest, APathResolvesAgainstItsFolder) {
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
  // SFTP's full names: ".." at the root stays there, and the bytes of a name stay as they are.
  const std::pair<std::string, std::string> normalized[] = {{"/a/./b/../c", "/a/c"},
                                                            {"/../a", "/a"},
                                                            {"//a//b/", "/a/b"},
                                                            {"a/\xff\r", "/a/\xff\r"},
                                                            {"", "/"}};
  for (const auto& [path, expected] : normalized) EXPECT_EQ(normalizedPath(path), expected) << path;
}

}  // namespace
