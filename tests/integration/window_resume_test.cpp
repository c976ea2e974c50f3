// A Get that broke off, then the next Get of the same file in the real window: the question,
// and each of its answers, against the scripted server breaking the download mid-file.
#include "integration/window_fixture.h"
#include "platform/inet/partial_download.h"

namespace windowtest {
namespace {

using toolkit::MsgAnswer;

const std::string kContent = randomBytes(1'000'000, 3);

class ResumeWindow : public ServerWindow {
 protected:
  testsupport::RemoteTree tree() const override { return {{}, {{"big.bin", kContent}}}; }
  // Four breaks at 300,000 bytes: the first Get and its three retries all break off.
  testsupport::ServerOptions options() const override {
    testsupport::ServerOptions options;
    options.faults = {"break-retr=300000", "breaks=4"};
    return options;
  }
  fs::path target() const { return localFolder() / "big.bin"; }
  // The first Get: broken four times, reported, its partial kept.
  void breakFirstGet() {
    connectAndOpenWork();
    selectWork("big.bin");
    (*harness_)->cmdGet_Click();
    ASSERT_FALSE(fs::exists(target()));
    ASSERT_FALSE(harness_->boxes.texts().isEmpty());
    ASSERT_TRUE(harness_->boxes.texts().back().startsWith("FtpGetFile Err: 1203"))
        << harness_->boxes.texts().back().toStdString();
    harness_->boxes.clear();
  }
};

TEST_P(ResumeWindow, BrokenGetRetriesThreeTimesAndKeepsItsPartialHidden) {
  breakFirstGet();
  EXPECT_EQ(retryClock_.waits(), (std::vector<double>{1.0, 2.0, 4.0}));
  const std::string partial = inet::partialPathFor(target().string());
  EXPECT_EQ(readBytes(partial), kContent.substr(0, 300000));
  EXPECT_EQ((*harness_)->File1->count(), 0) << "the partial file and its record are hidden";
}

struct Answer {
  const char* name;
  MsgAnswer answer;
  bool fetched;
};

TEST_P(ResumeWindow, NextGetAsksAndEachAnswerDoesItsPart) {
  breakFirstGet();
  const Answer answers[] = {{"Cancel", MsgAnswer::Cancel, false},
                            {"Resume", MsgAnswer::Yes, true},
                            {"StartOver", MsgAnswer::No, true}};
  for (const Answer& row : answers) {
    SCOPED_TRACE(row.name);
    if (row.answer == MsgAnswer::No) {
      // Broken off again first, to have something to start over from.
      fs::remove(target());
      server_->restart(options());
      (*harness_)->cmdGet_Click();
      harness_->boxes.clear();
    }
    harness_->boxes.answer({row.answer});
    (*harness_)->cmdGet_Click();
    ASSERT_FALSE(harness_->boxes.shown.empty());
    const ScriptedMsgBox::Shown& question = harness_->boxes.shown.front();
    EXPECT_EQ(question.buttons, toolkit::MsgButtons::ResumeStartOver);
    EXPECT_EQ(question.text.toStdString(),
              "An earlier download of \"big.bin\" broke off: 293.0 KiB of 976.6 KiB received.");
    EXPECT_EQ(harness_->boxes.shown.size(), 1u) << "nothing else is asked or reported";
    EXPECT_EQ(fs::exists(target()), row.fetched);
    if (row.fetched) {
      EXPECT_TRUE(readBytes(target()) == kContent);
    }
    harness_->boxes.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, ResumeWindow, testing::Values(ServerKind::Scripted), kindName);

}  // namespace
}  // namespace windowtest
