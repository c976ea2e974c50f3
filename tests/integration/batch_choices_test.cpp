// What the user decides in a batch (conflicts, Cancel) and what a batch does with failures.
#include <array>
#include <random>

#include "batch_fixture.h"

namespace batchtest {
namespace {

using transfer::BatchRequest;
using transfer::ConflictAnswer;
using transfer::ConflictChoice;
using transfer::Direction;
using transfer::ProblemKind;

// Runs whole batches against a real server and judges them by the files on disk, the summary and
// the questions asked. A test lays out both sides, hands run() its answers in advance, and may set
// onQuestion_ to read the progress or change a file while the batch waits for an answer. Three
// suites follow: conflicts and their answers, a cancel in the middle of throttled transfers, and
// an upload into a read-only folder. The two times stand years apart, so their order is never in
// doubt.
constexpr std::int64_t kOlder = 1'592'222'400;  // 2020-06-15 12:00 UTC
constexpr std::int64_t kNewer = 1'655'294'400;  // 2022-06-15 12:00 UTC

// The fixed seed gives the same bytes on every run. Varied bytes matter to the resume test: a
// piece joined at the wrong offset shows up, which one repeated character would hide.
std::string someBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The expected outcome when both files of prepareSides() are in conflict and every question gets
// the same choice.
struct ConflictRow {
  ConflictChoice choice;
  bool sameForTheRest;
  int questions;
  bool sourceNewerReplaced;  // the target older than its source
  bool sourceOlderReplaced;  // the target newer than its source
  bool numberedCopies;       // "x (1).txt" beside each
};

// The two Overwrite rows differ only in sameForTheRest: the same files are replaced, but the user
// is asked once or twice. OverwriteIfNewer is the row that treats the two files differently.
const ConflictRow kConflictRows[] = {
    {ConflictChoice::Overwrite, true, 1, true, true, false},
    {ConflictChoice::Overwrite, false, 2, true, true, false},
    {ConflictChoice::OverwriteIfNewer, true, 1, true, false, false},
    {ConflictChoice::Skip, true, 1, false, false, false},
    {ConflictChoice::Rename, true, 1, false, false, true},
};

class BatchChoicesTest : public BatchTest {
 protected:
  // Two files on each side: in "source-newer.txt" the source is newer than its target, in
  // "source-older.txt" older.
  void prepareSides(Direction direction) {
    const bool down = direction == Direction::Download;
    // The local side starts empty, while on the server only the numbered copies need to go, since
    // the originals are rewritten below. A copy left by the Rename row would break the next row's
    // check that there is none.
    fs::remove_all(localFolder_ / "c");
    fs::create_directories(localFolder_ / "c");
    for (const char* copy : {"source-newer (1).txt", "source-older (1).txt"}) {
      std::error_code ignored;
      fs::remove(serverRoot_ / "c" / copy, ignored);
    }
    for (const char* name : {"source-newer.txt", "source-older.txt"}) {
      const bool sourceNewer = std::string(name) == "source-newer.txt";
      // The server is the source of a download and the target of an upload, so the comparison
      // flips with the direction. For "source-newer.txt" a download gives the server kNewer (true
      // == true), an upload gives it kOlder (true == false) and the local file kNewer.
      const std::int64_t serverTime = sourceNewer == down ? kNewer : kOlder;
      const std::int64_t localTime = sourceNewer == down ? kOlder : kNewer;
      writeServerFile(std::string("c/") + name, "server", serverTime);
      inettest::writeFile(localFolder_ / "c" / name, "local");
      setTime(localFolder_ / "c" / name, localTime);
    }
  }

  // Runs one row in one direction from freshly built sides, so rows don't depend on the order they
  // run in.
  void checkRow(Direction direction, const ConflictRow& row) {
    SCOPED_TRACE(testing::Message()
                 << "choice " << static_cast<int>(row.choice) << " rest " << row.sameForTheRest
                 << " download " << (direction == Direction::Download));
    prepareSides(direction);
    // run() adds to both of these and never clears them, so without the reset the question count
    // would include earlier rows.
    questionsAsked_ = 0;
    questions_.clear();
    const bool down = direction == Direction::Download;
    const fs::path targetSide = down ? localFolder_ / "c" : serverRoot_ / "c";
    // Each side's files hold the side's own name, so the bytes in a target tell whether it was
    // replaced.
    const std::string source = down ? "server" : "local";
    const std::string target = down ? "local" : "server";
    std::vector<transfer::BatchSource> sources;
    for (const char* name : {"source-newer.txt", "source-older.txt"}) {
      const std::string path =
          down ? remotePath(std::string("c/") + name) : (localFolder_ / "c" / name).string();
      // Neither size nor time is passed along, so the OverwriteIfNewer row passes only if the
      // batch finds the source's time itself.
      sources.push_back({path, false, std::nullopt, std::nullopt, {}});
    }
    const std::string targetFolder = down ? (localFolder_ / "c").string() : remotePath("c");
    // A single answer is enough even for the row with two questions, because run() repeats the
    // last one.
    const auto summary = run({direction, sources, targetFolder}, 2,
                             {ConflictAnswer{row.choice, row.sameForTheRest}});
    EXPECT_EQ(static_cast<int>(questions_.size()), row.questions);
    EXPECT_EQ(inettest::readFile(targetSide / "source-newer.txt"),
              row.sourceNewerReplaced ? source : target);
    EXPECT_EQ(inettest::readFile(targetSide / "source-older.txt"),
              row.sourceOlderReplaced ? source : target);
    EXPECT_EQ(fs::exists(targetSide / "source-newer (1).txt"), row.numberedCopies);
    if (row.numberedCopies) {
      EXPECT_EQ(inettest::readFile(targetSide / "source-older (1).txt"), source);
    }
    // The bools add up as 0 or 1. OverwriteIfNewer gives replaced 1 and copies 0, so one file is
    // transferred and one is listed as Skipped; Rename gives 0 and 2, so both count as transferred
    // and no problem remains.
    const int replaced = row.sourceNewerReplaced + row.sourceOlderReplaced;
    const int copies = row.numberedCopies ? 2 : 0;
    EXPECT_EQ(summary.filesTransferred, replaced + copies);
    EXPECT_EQ(static_cast<int>(summary.problems.size()), 2 - replaced - copies);
    for (const auto& problem : summary.problems) EXPECT_EQ(problem.kind, ProblemKind::Skipped);
    EXPECT_TRUE(leftovers(targetSide).empty());
  }
};

TEST_P(BatchChoicesTest, EachConflictChoiceDoesWhatItSays) {
  for (const Direction direction : {Direction::Download, Direction::Upload}) {
    for (const ConflictRow& row : kConflictRows) checkRow(direction, row);
  }
}

TEST_P(BatchChoicesTest, TheQuestionNamesBothSidesWithTheirSizesAndTimes) {
  prepareSides(Direction::Download);
  // The source is passed with its size, 6 for "server", and its time. The target holds "local", 5
  // bytes, so a question that mixed up the two sides would fail on the size as well as on the
  // times.
  run({Direction::Download,
       {{remotePath("c/source-newer.txt"), false, 6, kNewer, {}}},
       (localFolder_ / "c").string()},
      1, {ConflictAnswer{ConflictChoice::Skip, false}});
  ASSERT_EQ(questions_.size(), 1u);
  const transfer::ConflictQuestion& question = questions_.front();
  EXPECT_EQ(question.source, remotePath("c/source-newer.txt"));
  EXPECT_EQ(question.target, (localFolder_ / "c" / "source-newer.txt").string());
  EXPECT_EQ(question.sourceModified, kNewer);
  EXPECT_EQ(question.targetModified, kOlder);
  EXPECT_EQ(question.targetSize, 5u);
}

// The counts the progress reads while each question waits: only the bytes of files that go,
// nothing of the listing, and a skipped file's bytes leave the total.
TEST_P(BatchChoicesTest, AnUploadCountsOnlyTheBytesItSends) {
  // The length of atQuestions is also the number of questions expected, since the whole vector is
  // compared.
  struct Row {
    const char* caseName;
    bool firstIsNew;  // "seven.txt" is not on the server
    // At each question: files done, bytes done, bytes in all.
    std::vector<std::array<std::int64_t, 3>> atQuestions;
  };
  // The files hold 7 and 14 bytes, 21 in all. Skipping the first leaves one file done, no bytes
  // done and 21 - 7 = 14 in all. If the first is new it goes without a question, so the only
  // question comes at 7 of 21.
  const std::vector<Row> rows = {
      {"both there, both skipped", false, {{0, 0, 21}, {1, 0, 14}}},
      {"the first one new", true, {{1, 7, 21}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caseName);
    // The first row leaves "seven.txt" on the server, and the second row needs it gone to count as
    // new.
    fs::remove_all(serverRoot_ / "u");
    inettest::writeFile(localFolder_ / "seven.txt", "7 bytes");
    inettest::writeFile(localFolder_ / "fourteen.txt", "fourteen bytes");
    if (!row.firstIsNew) writeServerFile("u/seven.txt", "on server", kOlder);
    writeServerFile("u/fourteen.txt", "on server", kOlder);
    std::vector<std::array<std::int64_t, 3>> seen;
    onQuestion_ = [&seen](transfer::BatchEngine& batch, const transfer::ConflictQuestion&) {
      const transfer::BatchProgress progress = batch.progress();
      seen.push_back({progress.filesDone, progress.bytesDone, progress.bytesKnown});
    };
    bool overrun = false;
    // One connection is used because the expected figures hold only if "seven.txt" is dealt with
    // before "fourteen.txt".
    const auto summary =
        run({Direction::Upload,
             {{(localFolder_ / "seven.txt").string(), false, std::nullopt, std::nullopt, {}},
              {(localFolder_ / "fourteen.txt").string(), false, std::nullopt, std::nullopt, {}}},
             remotePath("u")},
            1, {ConflictAnswer{ConflictChoice::Skip, false}}, [&](transfer::BatchEngine& batch) {
              const transfer::BatchProgress progress = batch.progress();
              // Kept in a flag across the ticks and checked once at the end, so a single bad
              // reading is enough to fail without a message for each tick.
              overrun = overrun || progress.bytesDone > progress.bytesKnown;
            });
    // The hook holds a reference to this iteration's `seen`, so it must not outlive it.
    onQuestion_ = nullptr;
    EXPECT_EQ(seen, row.atQuestions);
    EXPECT_FALSE(overrun) << "more bytes done than in all";
    EXPECT_EQ(summary.filesTransferred, row.firstIsNew ? 1 : 0);
  }
}

// Resume measures the target again once answered: one shortened while the question was open
// goes on from what it now holds, both ways.
TEST_P(BatchChoicesTest, ResumeGoesOnFromTheTargetAsItIsOnceAnswered) {
  const std::string whole = someBytes(300000, 61);
  for (const Direction direction : {Direction::Download, Direction::Upload}) {
    const bool down = direction == Direction::Download;
    SCOPED_TRACE(down ? "download" : "upload");
    writeServerFile("r/whole.bin", whole, kOlder);
    // Both sides start with the same whole file, so whichever one is the target already exists and
    // brings up the question.
    inettest::writeFile(localFolder_ / "whole.bin", whole);
    const fs::path target = down ? localFolder_ / "whole.bin" : serverRoot_ / "r" / "whole.bin";
    onQuestion_ = [&](transfer::BatchEngine&, const transfer::ConflictQuestion& question) {
      EXPECT_EQ(question.targetSize, whole.size()) << "asked while the target was whole";
      // Cut from 300000 to 100000 bytes after the question was put. Going on from the size it
      // named would leave the last 200000 bytes missing.
      fs::resize_file(target, 100000);
    };
    // The command log runs from SetUp on, so only the difference belongs to this batch.
    const int sentBefore = commandsSent(down ? "RETR" : "APPE");
    const transfer::BatchSource source =
        down ? transfer::BatchSource{remotePath("r/whole.bin"), false, whole.size(), kOlder, {}}
             : transfer::BatchSource{
                   (localFolder_ / "whole.bin").string(), false, std::nullopt, std::nullopt, {}};
    const auto summary = run({direction, {source}, down ? localFolder_.string() : remotePath("r")},
                             1, {ConflictAnswer{ConflictChoice::Resume, false}});
    onQuestion_ = nullptr;
    // Compared inside EXPECT_TRUE so that a failure prints the target's size and not 300000 random
    // bytes.
    EXPECT_TRUE(inettest::readFile(target) == whole) << fs::file_size(target) << " bytes";
    EXPECT_EQ(summary.filesTransferred, 1);
    EXPECT_TRUE(summary.problems.empty()) << summary.problems.front().reason;
    // For an upload this also shows that the rest was appended with APPE and the file not sent
    // afresh.
    EXPECT_GT(commandsSent(down ? "RETR" : "APPE"), sentBefore);
  }
}

// A file that arrives shorter than its listed size fails in the summary, never silently.
TEST_P(BatchChoicesTest, ADownloadShorterThanListedIsAFailure) {
  const std::string whole = someBytes(300000, 62);
  writeServerFile("s/shrinks.bin", whole, kOlder);
  // The old local file is there to cause a conflict, and the open question is the moment at which
  // the server's file is cut.
  inettest::writeFile(localFolder_ / "shrinks.bin", "old");
  onQuestion_ = [&](transfer::BatchEngine&, const transfer::ConflictQuestion&) {
    fs::resize_file(serverRoot_ / "s" / "shrinks.bin", 100000);
  };
  // The request still gives 300000 bytes as the size while the server now holds 100000, so the
  // transfer itself can end normally and yet be too short.
  const auto summary = run({Direction::Download,
                            {{remotePath("s/shrinks.bin"), false, whole.size(), kOlder, {}}},
                            localFolder_.string()},
                           1, {ConflictAnswer{ConflictChoice::Overwrite, false}});
  onQuestion_ = nullptr;
  EXPECT_EQ(summary.filesTransferred, 0);
  ASSERT_EQ(summary.problems.size(), 1u);
  EXPECT_EQ(summary.problems.front().kind, ProblemKind::Failed);
  EXPECT_EQ(summary.problems.front().path, remotePath("s/shrinks.bin"));
}

INSTANTIATE_FOR_OUR_SERVERS(BatchChoicesTest);

// Transfers slow enough that Cancel comes in the middle of the batch.
class BatchCancelTest : public BatchTest {
 protected:
  // With two connections, ten files are still unfinished or waiting when the first two are
  // through, which leaves room for the cancel to land.
  static constexpr int kFiles = 12;
  testsupport::ServerOptions serverOptions() const override {
    testsupport::ServerOptions options;
    // At 256 KiB a second, a file of 600 KiB takes about two seconds, long beside the 20 ms
    // between the ticks that look for the first finished file.
    options.bytesPerSecond = 256 * 1024;
    return options;
  }
  void prepareServerFolder(const fs::path& root) override {
    fs::create_directories(root / "many");
    fs::create_directories(root / "up");
    // Each file is filled with its own letter, 'a' for f0 up to 'l' for f11, so contents that end
    // up under the wrong name are noticed.
    for (int i = 0; i < kFiles; ++i) {
      // Larger than a second's allowance: pyftpdlib throttles only past it, per transfer.
      inettest::writeFile(root / "many" / ("f" + std::to_string(i)),
                          std::string(600 * 1024, static_cast<char>('a' + i)));
    }
  }
  // Cancels once the first file is done, and checks that no file is left half-written.
  transfer::BatchSummary cancelAfterFirst(const BatchRequest& request) {
    // Ticks go on until the batch has ended, so the flag keeps cancel() to one call.
    bool cancelled = false;
    const auto summary = run(request, 2, {}, [&](transfer::BatchEngine& batch) {
      if (!cancelled && batch.progress().filesDone >= 1) {
        batch.cancel();
        cancelled = true;
      }
    });
    EXPECT_TRUE(summary.cancelled);
    EXPECT_TRUE(summary.problems.empty());  // a cancel is no failure
    // The two bounds prove the cancel came midway: at least one file was finished, and not all
    // twelve.
    EXPECT_GE(summary.filesTransferred, 1);
    EXPECT_LT(summary.filesTransferred, kFiles);
    EXPECT_TRUE(leftovers(localFolder_).empty());
    EXPECT_TRUE(leftovers(serverRoot_).empty());
    return summary;
  }
};

TEST_P(BatchCancelTest, CancelStopsADownloadAndLeavesOnlyWholeFiles) {
  const auto summary = cancelAfterFirst(
      {Direction::Download, {remoteFolder(remotePath("many"))}, localFolder_.string()});
  const TreeContents served = treeContents(serverRoot_ / "many");
  const TreeContents fetched = treeContents(localFolder_ / "many");
  // at() throws for a name the server never had, so an unexpected file fails the test too.
  for (const auto& [name, bytes] : fetched) EXPECT_EQ(bytes, served.at(name)) << name;
  EXPECT_EQ(static_cast<std::int64_t>(fetched.size()), summary.filesTransferred);
}

TEST_P(BatchCancelTest, CancelStopsAnUploadAndLeavesOnlyWholeFiles) {
  // Without the recursive option fs::copy takes only the files directly in the folder, which is
  // enough because "many" has no subfolders.
  fs::copy(serverRoot_ / "many", localFolder_ / "many");
  const auto summary =
      cancelAfterFirst({Direction::Upload, {localFolder(localFolder_ / "many")}, remotePath("up")});
  const TreeContents local = treeContents(localFolder_ / "many");
  const TreeContents sent = treeContents(serverRoot_ / "up" / "many");
  for (const auto& [name, bytes] : sent) EXPECT_EQ(bytes, local.at(name)) << name;
  // The summary's count must match the files that arrived, so a file finished around the cancel is
  // neither lost nor counted without being there.
  EXPECT_EQ(static_cast<std::int64_t>(sent.size()), summary.filesTransferred);
}

INSTANTIATE_FOR_OUR_SERVERS(BatchCancelTest);

// A folder the server won't let us write: its files fail, the rest go, and the retry request
// names each failed file with the folder it was bound for.
class BatchFailureTest : public BatchTest {
 protected:
  testsupport::ServerOptions serverOptions() const override {
    testsupport::ServerOptions options;
    options.readOnlySubfolders = {"tree/locked"};
    return options;
  }
  void prepareServerFolder(const fs::path& root) override {
    // The folder is made here because this runs before the server starts, and the upload must meet
    // a folder that already exists.
    fs::create_directories(root / "tree" / "locked");
  }
};

TEST_P(BatchFailureTest, AFileThatFailsLeavesTheRestToComplete) {
  const fs::path local = localFolder_ / "tree";
  fs::create_directories(local / "locked");
  for (const char* name : {"one.txt", "two.txt", "locked/refused.txt", "three.txt"}) {
    // Each file holds its own relative name, which the check after the run uses as the expected
    // content.
    inettest::writeFile(local / name, name);
  }
  const auto summary = run({Direction::Upload, {localFolder(local)}, remotePath("")});
  EXPECT_EQ(summary.filesTransferred, 3);
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
    EXPECT_EQ(inettest::readFile(serverRoot_ / "tree" / name), name);
  }
  ASSERT_EQ(summary.problems.size(), 1u);
  const transfer::BatchProblem& problem = summary.problems.front();
  EXPECT_EQ(problem.kind, ProblemKind::Failed);
  EXPECT_EQ(problem.path, (local / "locked" / "refused.txt").string());
  EXPECT_FALSE(problem.reason.empty());
  // The retry holds the one failed file, not the folder "tree", so the three that arrived are not
  // sent again. Its own targetFolder keeps "refused.txt" bound for "tree/locked" although the
  // request's target was the folder above "tree".
  ASSERT_EQ(summary.retryRequest.sources.size(), 1u);
  EXPECT_EQ(summary.retryRequest.sources.front().path, problem.path);
  EXPECT_EQ(summary.retryRequest.sources.front().targetFolder, remotePath("tree/locked"));
  EXPECT_EQ(summary.retryRequest.direction, Direction::Upload);
}

INSTANTIATE_FOR_OUR_SERVERS(BatchFailureTest);

}  // namespace
}  // namespace batchtest
