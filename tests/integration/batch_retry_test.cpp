// A batch's file whose connection drops is tried again after a single transfer's waits, up to
// three times, going on from where it broke; one that still breaks is named in the summary.
// A download's start is kept, hidden, for the summary's "try again" to go on from; an upload
// leaves nothing behind. A file whose server goes down before its transfer begins is tried
// again alike, small or large.
#include "batch_fixture.h"
#include "platform/inet/limits.h"

namespace batchtest {
namespace {

using transfer::Direction;

constexpr std::size_t kFileSize = 1'000'000;

struct BreakCase {
  const char* name;
  Direction direction;
  const char* breaks;         // how often the scripted server breaks the transfer off
  bool whole;                 // the file arrives in the end
  std::vector<double> waits;  // seconds, in order
  const char* goesOn;         // the command that takes up a broken transfer from where it broke
};

const BreakCase kBreakCases[] = {
    {"download broken once", Direction::Download, "1", true, {1.0}, "REST 300000"},
    {"download broken four times", Direction::Download, "4", false, {1.0, 2.0, 4.0}, "REST "},
    {"upload broken once", Direction::Upload, "1", true, {1.0}, "APPE "},
    {"upload broken four times", Direction::Upload, "4", false, {1.0, 2.0, 4.0}, "APPE "},
};

// The scripted server breaks the transfer off at a chosen byte, as often as each case says.
class BatchRetryTest : public BatchTest {
 protected:
  testsupport::ServerOptions serverOptions() const override { return optionsFor(kBreakCases[0]); }
  void prepareServerFolder(const fs::path& root) override {
    fs::create_directories(root / "data");
    inettest::writeFile(root / "data" / "big.bin", content());
  }
  static testsupport::ServerOptions optionsFor(const BreakCase& row) {
    testsupport::ServerOptions options;
    const bool down = row.direction == Direction::Download;
    options.faults = {down ? "break-retr=300000" : "break-stor=300000",
                      std::string("breaks=") + row.breaks};
    return options;
  }
  static std::string content() { return std::string(kFileSize, 'b'); }
};

TEST_P(BatchRetryTest, ADroppedFileGoesAgainAfterTheWaits) {
  fs::create_directories(localFolder_ / "data");
  inettest::writeFile(localFolder_ / "data" / "big.bin", content());
  for (const BreakCase& row : kBreakCases) {
    SCOPED_TRACE(row.name);
    const bool down = row.direction == Direction::Download;
    const fs::path arrived =
        down ? localFolder_ / "down" / "data" / "big.bin" : serverRoot_ / "up" / "data" / "big.bin";
    fs::remove_all(localFolder_ / "down");
    fs::remove_all(serverRoot_ / "up");
    fs::create_directories(localFolder_ / "down");
    fs::create_directories(serverRoot_ / "up");
    server_->restart(optionsFor(row));
    retryClock_.clear();
    const transfer::BatchRequest request = dataFolderRequest(row.direction);
    const int goneOnBefore = commandsSent(row.goesOn);
    const auto summary = run(request, 1);
    EXPECT_EQ(retryClock_.waits(), row.waits);
    EXPECT_EQ(summary.filesTransferred, row.whole ? 1 : 0);
    EXPECT_EQ(summary.problems.size(), row.whole ? 0u : 1u);
    // Every try after the first went on from what the server or the disk held.
    EXPECT_EQ(commandsSent(row.goesOn) - goneOnBefore, static_cast<int>(row.waits.size()));
    if (row.whole) {
      EXPECT_TRUE(inettest::readFile(arrived) == content());
    } else {
      EXPECT_FALSE(fs::exists(arrived));
    }
    EXPECT_EQ(leftovers(localFolder_).size(), down && !row.whole ? 2u : 0u)
        << "a broken download's start and its record stay for the next try";
    EXPECT_TRUE(leftovers(serverRoot_).empty());
    if (row.whole) continue;
    // The server is back for good: trying the failed file again finishes it.
    const int goneOnBeforeRetry = commandsSent(row.goesOn);
    const auto again = run(summary.retryRequest, 1);
    EXPECT_EQ(again.filesTransferred, 1);
    EXPECT_TRUE(inettest::readFile(arrived) == content());
    EXPECT_EQ(commandsSent(row.goesOn) - goneOnBeforeRetry, down ? 1 : 0)
        << "a download goes on from its kept start; an upload's was taken away";
    EXPECT_TRUE(leftovers(localFolder_).empty());
    EXPECT_TRUE(leftovers(serverRoot_).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, BatchRetryTest, testing::Values(ServerKind::Scripted),
                         inettest::kindName);

// Below and above the size from which a broken transfer goes on from where it broke: the batch
// tries the small ones again itself, the library the large ones.
const TreeContents kMixedFiles = {
    {"tiny.txt", "t"},
    {"small.bin", std::string(200 * 1024, 's')},
    {"large.bin", std::string(limits::kSmallestResumedTransfer, 'l')},
    {"larger.bin", std::string(700 * 1024, 'L')},
};

struct RefusalCase {
  const char* name;
  Direction direction;
  const char* fault;  // what meets each file's first transfer
};

const RefusalCase kRefusalCases[] = {
    {"download, 421 and the end", Direction::Download, "first-transfer-421"},
    {"download, the end without a reply", Direction::Download, "first-transfer-close"},
    {"upload, 421 and the end", Direction::Upload, "first-transfer-421"},
    {"upload, the end without a reply", Direction::Upload, "first-transfer-close"},
};

// A server going down answers 421 and closes the connection, or closes it without a word; a
// file it met so is tried again whatever its size, as a single Get or Put is.
class BatchRefusalTest : public BatchTest {
 protected:
  testsupport::ServerOptions serverOptions() const override { return optionsFor(kRefusalCases[0]); }
  static testsupport::ServerOptions optionsFor(const RefusalCase& row) {
    testsupport::ServerOptions options;
    options.faults = {row.fault};
    return options;
  }
  static void writeFiles(const fs::path& folder) {
    fs::create_directories(folder);
    for (const auto& [name, bytes] : kMixedFiles) inettest::writeFile(folder / name, bytes);
  }
};

TEST_P(BatchRefusalTest, EveryFileMetByAServerGoingDownArrivesWhole) {
  for (const RefusalCase& row : kRefusalCases) {
    SCOPED_TRACE(row.name);
    const bool down = row.direction == Direction::Download;
    for (const fs::path& folder :
         {localFolder_ / "data", localFolder_ / "down", serverRoot_ / "data", serverRoot_ / "up"}) {
      fs::remove_all(folder);
    }
    writeFiles(down ? serverRoot_ / "data" : localFolder_ / "data");
    fs::create_directories(down ? localFolder_ / "down" : serverRoot_ / "up");
    server_->restart(optionsFor(row));
    retryClock_.clear();
    const transfer::BatchRequest request = dataFolderRequest(row.direction);
    const auto summary = run(request, 2);
    EXPECT_TRUE(summary.problems.empty()) << summary.problems.front().reason;
    EXPECT_EQ(summary.filesTransferred, static_cast<int>(kMixedFiles.size()));
    EXPECT_TRUE(treeContents(down ? localFolder_ / "down" / "data" : serverRoot_ / "up" / "data") ==
                kMixedFiles);
    EXPECT_EQ(retryClock_.waits(), std::vector<double>(kMixedFiles.size(), 1.0))
        << "each file waits once, as a single transfer does";
    EXPECT_TRUE(leftovers(localFolder_).empty());
    EXPECT_TRUE(leftovers(serverRoot_).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, BatchRefusalTest, testing::Values(ServerKind::Scripted),
                         inettest::kindName);

}  // namespace
}  // namespace batchtest
