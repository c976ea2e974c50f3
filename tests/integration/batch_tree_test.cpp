// Whole trees down and up through a batch: names and bytes as they were, empty folders made,
// links neither looped nor followed out of the chosen folder, devices left alone.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "batch_fixture.h"

namespace batchtest {
namespace {

using transfer::BatchRequest;
using transfer::Direction;
using transfer::ProblemKind;

std::string bytesOfSize(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
  return bytes;
}

class BatchTreeTest : public BatchTest {
 protected:
  void prepareServerFolder(const fs::path& root) override {
    const fs::path tree = root / "tree";
    fs::create_directories(tree / "empty");
    fs::create_directories(tree / "sub" / "deeper" / "empty too");
    fs::create_directories(root / "up");
    inettest::writeFile(tree / "a.txt", "alpha");
    inettest::writeFile(tree / "big.bin", bytesOfSize(300 * 1024, 'b'));
    // pyftpdlib lists a name that is no UTF-8 with "?" in place of the byte: vsftpd alone.
    if (GetParam() == ServerKind::Vsftpd) {
      inettest::writeFile(tree / "caf\xe9 latin-1.txt", "not UTF-8");
    }
    inettest::writeFile(tree / "sub" / "name with  spaces.txt", "spaces");
    inettest::writeFile(tree / "sub" / "deeper" / "c.txt", "");
    fs::create_directory_symlink("..", tree / "sub" / "loop");
  }

  static std::int64_t filesIn(const TreeContents& tree) {
    return std::count_if(tree.begin(), tree.end(),
                         [](const auto& item) { return item.second != "<folder>"; });
  }

  std::vector<std::string> problemPaths(const transfer::BatchSummary& summary) const {
    std::vector<std::string> paths;
    for (const auto& problem : summary.problems) paths.push_back(problem.path);
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

TEST_P(BatchTreeTest, ATreeGoesDownAndBackUpNameForNameAndByteForByte) {
  fs::create_directories(localFolder_ / "down");
  BatchRequest down{
      Direction::Download, {remoteFolder(remotePath("tree"))}, (localFolder_ / "down").string()};
  const auto fetched = run(down);
  const TreeContents served = treeContents(serverRoot_ / "tree");
  EXPECT_EQ(treeContents(localFolder_ / "down" / "tree"), served);
  EXPECT_FALSE(fs::exists(localFolder_ / "down" / "tree" / "sub" / "loop"));
  EXPECT_EQ(problemPaths(fetched), std::vector<std::string>{remotePath("tree/sub/loop")});
  EXPECT_EQ(fetched.filesTransferred, filesIn(served));
  EXPECT_FALSE(fetched.cancelled);
  EXPECT_TRUE(leftovers(localFolder_).empty());

  // The local tree gains a loop, a link out of it and a pipe: none of them goes up.
  const fs::path local = localFolder_ / "down" / "tree";
  fs::create_directory_symlink("..", local / "sub" / "loop");
  fs::create_directory_symlink("/", local / "root link");
  ASSERT_EQ(::mkfifo((local / "pipe").c_str(), 0600), 0);
  BatchRequest up{Direction::Upload, {localFolder(local)}, remotePath("up")};
  const auto sent = run(up);
  EXPECT_EQ(treeContents(serverRoot_ / "up" / "tree"), served);
  EXPECT_EQ(problemPaths(sent),
            (std::vector<std::string>{(local / "pipe").string(), (local / "root link").string(),
                                      (local / "sub" / "loop").string()}));
  for (const auto& problem : sent.problems) EXPECT_EQ(problem.kind, ProblemKind::Skipped);
  EXPECT_EQ(sent.filesTransferred, filesIn(served));
  EXPECT_EQ(sent.foldersCreated, 5);
  // Every file went to a folder the batch made: straight to its name, with no rename.
  EXPECT_EQ(commandsSent("RNFR"), 0);
  EXPECT_TRUE(leftovers(serverRoot_).empty());
  EXPECT_EQ(sent.changedRemoteFolders.front(), remotePath("up"));
}

TEST_P(BatchTreeTest, OneConnectionDoesTheSame) {
  fs::create_directories(localFolder_ / "down");
  const auto fetched = run(
      {Direction::Download, {remoteFolder(remotePath("tree"))}, (localFolder_ / "down").string()},
      1);
  const TreeContents served = treeContents(serverRoot_ / "tree");
  EXPECT_EQ(treeContents(localFolder_ / "down" / "tree"), served);
  EXPECT_EQ(fetched.filesTransferred, filesIn(served));
}

TEST_P(BatchTreeTest, DownloadedFilesKeepTheServersTime) {
  const std::int64_t when = 1'600'000'000;  // 2020-09-13, a whole minute
  setTime(serverRoot_ / "tree" / "a.txt", when);
  const transfer::BatchSource file{remotePath("tree/a.txt"), false, 5, when, {}};
  run({Direction::Download, {file}, localFolder_.string()});
  struct stat info {};
  ASSERT_EQ(::stat((localFolder_ / "a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, when);
}

INSTANTIATE_FOR_OUR_SERVERS(BatchTreeTest);

// A server that allows two connections from one address: the batch works on what it got.
class BatchFewConnectionsTest : public BatchTreeTest {
 protected:
  testsupport::ServerOptions serverOptions() const override {
    testsupport::ServerOptions options;
    options.maxConnectionsPerAddress = 2;
    return options;
  }
};

TEST_P(BatchFewConnectionsTest, TheBatchCompletesOnTheConnectionsTheServerAllows) {
  fs::create_directories(localFolder_ / "down");
  int mostConnections = 0;
  const auto fetched = run(
      {Direction::Download, {remoteFolder(remotePath("tree"))}, (localFolder_ / "down").string()},
      4, {}, [&](transfer::BatchEngine& batch) {
        mostConnections = std::max(mostConnections, batch.progress().connections);
      });
  EXPECT_EQ(treeContents(localFolder_ / "down" / "tree"), treeContents(serverRoot_ / "tree"));
  EXPECT_EQ(fetched.problems.size(), 1u);  // the loop, and nothing about connections
  EXPECT_LE(mostConnections, 2);
}

INSTANTIATE_FOR_OUR_SERVERS(BatchFewConnectionsTest);

}  // namespace
}  // namespace batchtest
