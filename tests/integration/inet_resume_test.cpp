// Transfers that break off: a download kept and resumed, an upload's temporary file resumed,
// and the attempts after a dropped connection, on the scripted server and its faults.
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>

#include "platform/inet/partial_download.h"
#include "scripted_fixture.h"

namespace inettest {
namespace {

using namespace inet;

constexpr std::uint64_t kFileSize = 1'000'000;
constexpr std::uint64_t kBreak = 300'000;  // where the scripted server cuts a transfer

std::string randomContent(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class ResumeTest : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    content_ = randomContent(kFileSize, 7);
    writeFile(serverRoot_ / "big.bin", content_);
  }
  ListedFile listed(const std::string& bytes, std::int64_t modified = 1700000000) const {
    return {bytes.size(), modified};
  }
  std::string target() const { return (localFolder_ / "big.bin").string(); }
  bool get(DWORD flags, const ListedFile& file, DWORD attributes = 0) {
    return inet_->FtpGetFileResumableA(connection_, "/big.bin", target(), false, attributes,
                                       FTP_TRANSFER_TYPE_BINARY | flags, file);
  }
  std::optional<PartialDownload> partial(const ListedFile& file) {
    PartialDownload kept;
    if (!inet_->FtpFindPartialDownloadA(connection_, "/big.bin", target(), file, &kept))
      return std::nullopt;
    return kept;
  }
  bool put(const std::string& remote) {
    return inet_->FtpPutFileA(connection_, (localFolder_ / "up.bin").string(), remote,
                              FTP_TRANSFER_TYPE_BINARY | FTP_FLAG_RESUME, 0);
  }
  std::vector<std::string> serverNames() const { return folderNames(serverRoot_); }

  std::string content_;
};

struct BrokenDownloadCase {
  std::string name;
  std::vector<std::string> faults;
  DWORD attributes;
  int retrs;              // RETR commands in all
  std::string firstRest;  // the REST of the attempt after the break
};

class BrokenDownloadTest : public ResumeTest,
                           public testing::WithParamInterface<BrokenDownloadCase> {};

// The connection drops once mid-file; the attempt after it goes on from there (or, on a server
// that refuses or ignores REST, from the start), and the file comes out whole.
TEST_P(BrokenDownloadTest, ComesOutWholeAfterOneWait) {
  const BrokenDownloadCase& row = GetParam();
  start(row.faults);
  ASSERT_TRUE(get(0, listed(content_), row.attributes))
      << inet_->GetLastError() << " " << lastResponseOf(*inet_);
  EXPECT_EQ(readFile(target()), content_);
  EXPECT_EQ(clock_.waits(), std::vector<double>{1.0});
  EXPECT_EQ(count("RETR /big.bin"), row.retrs);
  EXPECT_EQ(count("REST"), 1);
  EXPECT_EQ(count(row.firstRest), 1);
  // Neither the partial file nor its record is left.
  EXPECT_EQ(folderNames(localFolder_), std::vector<std::string>{"big.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Servers, BrokenDownloadTest,
    testing::Values(
        BrokenDownloadCase{"Rest", {"break-retr=300000"}, 0, 2, "REST 300000"},
        BrokenDownloadCase{
            "RestWriteThrough", {"break-retr=300000"}, FILE_FLAG_WRITE_THROUGH, 2, "REST 300000"},
        BrokenDownloadCase{
            "RestRefused", {"break-retr=300000", "refuse-rest"}, 0, 2, "REST 300000"},
        // It answers 350 and sends the whole file: too long, so thrown away, then fetched anew.
        BrokenDownloadCase{
            "RestIgnored", {"break-retr=300000", "ignore-rest"}, 0, 3, "REST 300000"},
        // The right length from REST on, one byte wrong: the server's checksum tells.
        BrokenDownloadCase{"OtherBytesCaughtByHash",
                           {"break-retr=300000", "corrupt-rest", "hash"},
                           0,
                           3,
                           "REST 300000"},
        BrokenDownloadCase{"OtherBytesCaughtByXsha1",
                           {"break-retr=300000", "corrupt-rest", "xsha1"},
                           0,
                           3,
                           "REST 300000"}),
    [](const auto& info) { return info.param.name; });

// Three more attempts, 1, 2 and 4 s apart; then the partial file stays for the next Get.
TEST_F(ResumeTest, ThreeRetriesThenThePartialWaitsForTheNextGet) {
  start({"break-retr=300000", "breaks=4"});
  EXPECT_FALSE(get(0, listed(content_)));
  const DWORD error = inet_->GetLastError();
  EXPECT_TRUE(error == ERROR_INTERNET_CONNECTION_RESET ||
              error == ERROR_INTERNET_CONNECTION_ABORTED)
      << error;
  EXPECT_EQ(clock_.waits(), (std::vector<double>{1.0, 2.0, 4.0}));
  EXPECT_EQ(count("RETR /big.bin"), 4);
  EXPECT_FALSE(fs::exists(target()));
  const auto kept = partial(listed(content_));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->received, kBreak);
  EXPECT_EQ(kept->size, kFileSize);
  EXPECT_EQ(readFile(partialPathFor(target())), content_.substr(0, kBreak));
  // Not offered for another remote file of the same local name; nor deleted for it.
  PartialDownload other;
  EXPECT_FALSE(inet_->FtpFindPartialDownloadA(connection_, "/other.bin", target(), listed(content_),
                                              &other));
  EXPECT_TRUE(fs::exists(partialPathFor(target())));
  // The next Get goes on from there.
  commands_.clear();
  clock_.clear();
  ASSERT_TRUE(get(FTP_FLAG_RESUME, listed(content_))) << inet_->GetLastError();
  EXPECT_EQ(readFile(target()), content_);
  EXPECT_EQ(count("REST 300000"), 1);
  EXPECT_TRUE(clock_.waits().empty());
  EXPECT_EQ(folderNames(localFolder_), std::vector<std::string>{"big.bin"});
}

// A write-through download goes on from a whole block of the partial file: 300,000 bytes are
// 73 blocks of 4096 and 992 bytes more, which come again.
TEST_F(ResumeTest, WriteThroughPartialGoesOnFromAWholeBlock) {
  start({"break-retr=300000", "breaks=4"});
  ASSERT_FALSE(get(0, listed(content_), FILE_FLAG_WRITE_THROUGH));
  commands_.clear();
  ASSERT_TRUE(get(FTP_FLAG_RESUME, listed(content_), FILE_FLAG_WRITE_THROUGH))
      << inet_->GetLastError();
  EXPECT_EQ(readFile(target()), content_);
  EXPECT_EQ(count("REST 299008"), 1);
}

// The remote file changed between the break and the next Get: the partial goes.
TEST_F(ResumeTest, PartialOfAChangedRemoteFileIsDeletedWhenFound) {
  start({"break-retr=300000", "breaks=4"});
  ASSERT_FALSE(get(0, listed(content_)));
  ASSERT_TRUE(partial(listed(content_)));
  EXPECT_FALSE(partial(listed(content_, 1700000001)));  // another date
  EXPECT_FALSE(fs::exists(partialPathFor(target())));
  EXPECT_FALSE(fs::exists(recordPathFor(partialPathFor(target()))));
  // A Get asked to resume finds nothing to go on from and fetches the new file whole.
  const std::string changed = randomContent(kFileSize + 5, 8);
  writeFile(serverRoot_ / "big.bin", changed);
  commands_.clear();
  ASSERT_TRUE(get(FTP_FLAG_RESUME, listed(changed))) << inet_->GetLastError();
  EXPECT_EQ(readFile(target()), changed);
  EXPECT_EQ(count("REST"), 0);
}

// Kept for one remote file, a partial is never appended to for another of the same name.
TEST_F(ResumeTest, PartialIsNeverAppendedToForAnotherRemoteFile) {
  start({"break-retr=300000", "breaks=4"});
  ASSERT_FALSE(get(0, listed(content_)));
  const std::string other = randomContent(kFileSize, 9);
  writeFile(serverRoot_ / "big.bin", other);
  commands_.clear();
  // Same path, same size, another date: another file.
  ASSERT_TRUE(get(FTP_FLAG_RESUME, listed(other, 1800000000))) << inet_->GetLastError();
  EXPECT_EQ(readFile(target()), other);
  EXPECT_EQ(count("REST"), 0);
}

TEST_F(ResumeTest, PartialOlderThanAWeekIsDeletedWhenFound) {
  start({"break-retr=300000", "breaks=4"});
  ASSERT_FALSE(get(0, listed(content_)));
  const std::string partialFile = partialPathFor(target());
  const std::time_t eightDaysAgo = std::time(nullptr) - 8 * 24 * 60 * 60;
  const utimbuf times{eightDaysAgo, eightDaysAgo};
  ASSERT_EQ(::utime(partialFile.c_str(), &times), 0);
  EXPECT_FALSE(partial(listed(content_)));
  EXPECT_TRUE(folderNames(localFolder_).empty());
}

// A refusal is no dropped connection: it comes again at once, and no partial is kept.
TEST_F(ResumeTest, PermanentReplyIsNotRetried) {
  start({});
  EXPECT_FALSE(inet_->FtpGetFileResumableA(connection_, "/missing.bin", target(), false, 0,
                                           FTP_TRANSFER_TYPE_BINARY, listed(content_)));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_TRUE(clock_.waits().empty());
  EXPECT_TRUE(folderNames(localFolder_).empty());
}

// 421: the server is closing the connection; worth three more attempts.
TEST_F(ResumeTest, ServiceClosingIsRetriedThreeTimes) {
  start({"retr-421"});
  EXPECT_FALSE(get(0, listed(content_)));
  EXPECT_EQ(inet_->GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_EQ(lastResponseOf(*inet_).substr(0, 4), "421 ");
  EXPECT_EQ(clock_.waits(), (std::vector<double>{1.0, 2.0, 4.0}));
}

// The upload breaks mid-file; the attempt after it appends to the temporary file.
TEST_F(ResumeTest, BrokenUploadGoesOnFromItsTemporaryFile) {
  writeFile(localFolder_ / "up.bin", content_);
  start({"break-stor=300000"});
  ASSERT_TRUE(put("/up.bin")) << inet_->GetLastError() << " " << lastResponseOf(*inet_);
  EXPECT_EQ(readFile(serverRoot_ / "up.bin"), content_);
  EXPECT_EQ(clock_.waits(), std::vector<double>{1.0});
  EXPECT_EQ(count("APPE /.vantreo-upload-"), 1);
  EXPECT_EQ(serverNames(), (std::vector<std::string>{"big.bin", "up.bin"}));
}

// Broken four times: the temporary file stays on the server, and the next Put of the same
// file goes on from it. One longer than the file is no start of it: deleted, sent anew.
TEST_F(ResumeTest, TemporaryFileOfABrokenUploadIsResumedByTheNextPut) {
  writeFile(localFolder_ / "up.bin", content_);
  start({"break-stor=300000", "breaks=4"});
  EXPECT_FALSE(put("/up.bin"));
  EXPECT_EQ(clock_.waits(), (std::vector<double>{1.0, 2.0, 4.0}));
  const auto names = serverNames();
  ASSERT_EQ(names.size(), 2u);
  const fs::path temporary = serverRoot_ / names[0];
  ASSERT_TRUE(names[0].starts_with(".vantreo-upload-")) << names[0];
  EXPECT_EQ(fs::file_size(temporary), kBreak);
  commands_.clear();
  ASSERT_TRUE(put("/up.bin")) << inet_->GetLastError();
  EXPECT_EQ(readFile(serverRoot_ / "up.bin"), content_);
  EXPECT_EQ(count("SIZE /.vantreo-upload-"), 1);
  EXPECT_EQ(count("APPE /.vantreo-upload-"), 1);
  EXPECT_EQ(serverNames(), (std::vector<std::string>{"big.bin", "up.bin"}));
  // Longer than the local file: not its start.
  writeFile(temporary, content_ + "more");
  commands_.clear();
  ASSERT_TRUE(put("/up.bin")) << inet_->GetLastError();
  EXPECT_EQ(readFile(serverRoot_ / "up.bin"), content_);
  EXPECT_EQ(count("DELE " + ("/" + names[0])), 1);
  EXPECT_EQ(count("APPE"), 0);
  EXPECT_EQ(serverNames(), (std::vector<std::string>{"big.bin", "up.bin"}));
}

// Where the server gives the checksum of a range (HASH with RANG), the temporary file's bytes
// are checked against the local file's start: the same go on, others are sent anew.
TEST_F(ResumeTest, TemporaryFileIsCheckedByTheChecksumOfItsRange) {
  writeFile(localFolder_ / "up.bin", content_);
  start({"hash"});
  for (const bool otherBytes : {false, true}) {
    SCOPED_TRACE(otherBytes ? "other bytes" : "the file's start");
    server_->restart(withFaults({"break-stor=300000", "breaks=4", "hash"}));
    EXPECT_FALSE(put("/up.bin"));
    const std::string temporary = serverNames().front();
    ASSERT_TRUE(temporary.starts_with(".vantreo-upload-")) << temporary;
    if (otherBytes) writeFile(serverRoot_ / temporary, std::string(kBreak, 'x'));
    server_->restart(withFaults({"hash"}));
    commands_.clear();
    ASSERT_TRUE(put("/up.bin")) << inet_->GetLastError() << " " << lastResponseOf(*inet_);
    EXPECT_EQ(readFile(serverRoot_ / "up.bin"), content_);
    EXPECT_EQ(count("RANG 0 299999"), 1);
    EXPECT_EQ(count("APPE"), otherBytes ? 0 : 1);
    EXPECT_EQ(count("DELE /" + temporary), otherBytes ? 1 : 0);
    fs::remove(serverRoot_ / "up.bin");
  }
}

// A target another program left short is the start: a Get copies it into its partial and goes
// on with REST, a Put appends to it. Where the server offers checksums, a target of other bytes
// is caught (the whole file's for a Get, the range's for a Put) and the file sent whole.
TEST_F(ResumeTest, AShorterTargetIsTakenForTheStartBothWays) {
  writeFile(localFolder_ / "up.bin", content_);
  start({"hash"});
  for (const bool otherBytes : {false, true}) {
    SCOPED_TRACE(otherBytes ? "other bytes" : "the file's start");
    const std::string start = otherBytes ? std::string(200000, 'x') : content_.substr(0, 200000);
    writeFile(target(), start);
    server_->restart(withFaults({"hash"}));
    commands_.clear();
    ASSERT_TRUE(get(FTP_FLAG_RESUME | FTP_FLAG_RESUME_TARGET, listed(content_)))
        << inet_->GetLastError() << " " << lastResponseOf(*inet_);
    EXPECT_TRUE(readFile(target()) == content_);
    EXPECT_EQ(std::count(commands_.begin(), commands_.end(), "REST 200000"), 1);
    EXPECT_EQ(count("RETR"), otherBytes ? 2 : 1);
    EXPECT_EQ(folderNames(localFolder_), (std::vector<std::string>{"big.bin", "up.bin"}));

    writeFile(serverRoot_ / "up.bin", start.substr(0, 100000));
    commands_.clear();
    ASSERT_TRUE(
        inet_->FtpPutFileA(connection_, (localFolder_ / "up.bin").string(), "/up.bin",
                           FTP_TRANSFER_TYPE_BINARY | FTP_FLAG_RESUME | FTP_FLAG_RESUME_TARGET, 0))
        << inet_->GetLastError() << " " << lastResponseOf(*inet_);
    EXPECT_EQ(readFile(serverRoot_ / "up.bin"), content_);
    EXPECT_EQ(count("APPE /up.bin"), otherBytes ? 0 : 1);
    EXPECT_EQ(count("DELE /up.bin"), 0) << "the target is replaced, never deleted first";
    EXPECT_EQ(serverNames(), (std::vector<std::string>{"big.bin", "up.bin"}));
  }
}

// On real servers: a partial kept as a broken Get leaves it goes on with REST, and comes out
// whole by the size each server tells (vsftpd in its 150 reply, pyftpdlib in none).
class RealServerResumeTest : public InetTest {
 protected:
  std::string onlyOwnServersBecause() const override { return {}; }
  testsupport::RemoteTree serverTree() const override {
    return {{}, {{"big.bin", randomContent(kFileSize, 11)}}};
  }
};

TEST_P(RealServerResumeTest, KeptPartialGoesOnWithRest) {
  const std::string content = randomContent(kFileSize, 11);
  const std::string local = (localFolder_ / "big.bin").string();
  const ListedFile listed{kFileSize, 1700000000};
  const std::string partialFile = partialPathFor(local);
  writeFile(partialFile, content.substr(0, 123456));
  ASSERT_TRUE(writePartialRecord(
      partialFile, PartialSource{server_->serverText(), remotePath("big.bin"), listed}));
  PartialDownload kept;
  ASSERT_TRUE(inet_->FtpFindPartialDownloadA(connection_, "big.bin", local, listed, &kept));
  EXPECT_EQ(kept.received, 123456u);
  commands_.clear();
  ASSERT_TRUE(inet_->FtpGetFileResumableA(connection_, "big.bin", local, false, 0,
                                          FTP_TRANSFER_TYPE_BINARY | FTP_FLAG_RESUME, listed))
      << inet_->GetLastError() << " " << lastResponse();
  EXPECT_TRUE(readFile(local) == content);
  EXPECT_EQ(std::count(commands_.begin(), commands_.end(), "REST 123456"), 1);
  EXPECT_EQ(folderNames(localFolder_), std::vector<std::string>{"big.bin"});
}

// Only the rest of the file moves, once, whatever size the server's 150 reply names (proftpd
// names the rest alone). Where the server offers a checksum (VANTREO_TEST_FTP_CHECKSUM says it
// does), the joined file is checked by it: a kept byte changed since is caught, and the file
// then comes whole, once more.
TEST_P(RealServerResumeTest, TheRestMovesOnceAndTheJoinedFileIsChecked) {
  const bool checksumOffered = std::getenv("VANTREO_TEST_FTP_CHECKSUM") != nullptr;
  const std::string content = randomContent(kFileSize, 11);
  const std::string local = (localFolder_ / "big.bin").string();
  const ListedFile listed{kFileSize, 1700000000};
  const auto sent = [this](std::string_view start) {
    return std::count_if(commands_.begin(), commands_.end(), [start](const std::string& command) {
      return command.starts_with(start);
    });
  };
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "a kept byte changed" : "the file's own start");
    // Without a checksum a changed byte of the right length can't be told.
    if (changed && !checksumOffered) continue;
    std::string kept = content.substr(0, 123456);
    if (changed) kept[1000] = static_cast<char>(kept[1000] ^ 1);
    const std::string partialFile = partialPathFor(local);
    writeFile(partialFile, kept);
    ASSERT_TRUE(writePartialRecord(
        partialFile, PartialSource{server_->serverText(), remotePath("big.bin"), listed}));
    commands_.clear();
    ASSERT_TRUE(inet_->FtpGetFileResumableA(connection_, "big.bin", local, false, 0,
                                            FTP_TRANSFER_TYPE_BINARY | FTP_FLAG_RESUME, listed))
        << inet_->GetLastError() << " " << lastResponse();
    EXPECT_TRUE(readFile(local) == content);
    EXPECT_EQ(sent("REST 123456"), 1);
    EXPECT_EQ(sent("RETR "), changed ? 2 : 1);
    if (checksumOffered) {
      EXPECT_EQ(sent("HASH ") + sent("XSHA") + sent("XMD5 ") + sent("XCRC "), 1);
    }
    fs::remove(local);
  }
}

INSTANTIATE_FOR_EVERY_SERVER(RealServerResumeTest);

}  // namespace
}  // namespace inettest
