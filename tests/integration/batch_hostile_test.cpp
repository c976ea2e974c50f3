// Batches against a server that lists what no real folder holds: a folder inside itself
// without end, a name with a CR in it; and a file cut short in the middle of a batch.
#include "batch_fixture.h"

namespace batchtest {
namespace {

using transfer::Direction;
using transfer::ProblemKind;

class BatchHostileTest : public BatchTest {
 protected:
  testsupport::ServerOptions serverOptions() const override {
    testsupport::ServerOptions options;
    options.faults = {"self-listing", "cr-name", "short-retr-broken"};
    return options;
  }
  void prepareServerFolder(const fs::path& root) override {
    fs::create_directories(root / "h");
    inettest::writeFile(root / "h" / "one.txt", "one");
    inettest::writeFile(root / "h" / "\xff\xfe latin.txt", "bytes");
    inettest::writeFile(root / "h" / "broken.bin", std::string(100'000, 'x'));
  }
  int depthOf(const fs::path& root) {
    int deepest = 0;
    for (auto item = fs::recursive_directory_iterator(root); item != fs::end(item); ++item) {
      deepest = std::max(deepest, item.depth() + 1);
    }
    return deepest;
  }
};

TEST_P(BatchHostileTest, AFolderThatHoldsItselfEndsAt64LevelsWithALineInTheSummary) {
  const auto summary = run({Direction::Download, {remoteFolder("/h")}, localFolder_.string()}, 3);
  EXPECT_FALSE(summary.cancelled);
  // Each level holds its files and "again"; the 64th level's "again" is not entered.
  EXPECT_LE(depthOf(localFolder_), 65);
  EXPECT_EQ(inettest::readFile(localFolder_ / "h" / "one.txt"), "one");
  EXPECT_EQ(inettest::readFile(localFolder_ / "h" / "\xff\xfe latin.txt"), "bytes");
  int tooDeep = 0;
  int lineEnds = 0;
  int broken = 0;
  for (const auto& problem : summary.problems) {
    if (problem.reason.find("64 levels") != std::string::npos) ++tooDeep;
    // libcurl reads a listing as text and takes a lone CR for a line end, so "line\rend"
    // arrives as "line" and a line that is no entry: a file the server then doesn't have.
    if (problem.path.ends_with("/line")) {
      ++lineEnds;
      EXPECT_EQ(problem.kind, ProblemKind::Failed);
    }
    if (problem.path.ends_with("/broken.bin")) {
      ++broken;
      EXPECT_EQ(problem.kind, ProblemKind::Failed);
      EXPECT_EQ(problem.error, inet::ERROR_INTERNET_CONNECTION_ABORTED);
    }
  }
  EXPECT_EQ(tooDeep, 1);
  EXPECT_GE(lineEnds, 1);
  EXPECT_GE(broken, 1);
  EXPECT_FALSE(fs::exists(localFolder_ / "h" / "broken.bin"));
  EXPECT_FALSE(fs::exists(localFolder_ / "h" / "line"));
  EXPECT_TRUE(leftovers(localFolder_).empty());
}

INSTANTIATE_TEST_SUITE_P(Servers, BatchHostileTest,
                         testing::Values(testsupport::ServerKind::Scripted), inettest::kindName);

}  // namespace
}  // namespace batchtest
