// The pieces of resuming that need no server: partial file names and records, checksum
// commands from FEAT, checksums in replies and of files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/inet/checksum.h"
#include "platform/inet/partial_download.h"
#include "platform/inet/retry.h"

namespace {

using namespace inet;

// The partial file lies in its target's folder under a hidden name. When that name would be too
// long, a name derived from the target by hashing takes its place.
TEST(PartialDownload, NamedAfterItsTargetHiddenAndShortEnough) {
  EXPECT_EQ(partialPathFor("/home/u/big.bin"), "/home/u/.big.bin.vantreo-partial");
  EXPECT_EQ(recordPathFor(partialPathFor("/home/u/big.bin")),
            "/home/u/.big.bin.vantreo-partial.source");
  // With the leading dot and the 16-byte suffix these 240 bytes would make 257, past the usual
  // limit of 255 for a file name, even before the record adds its own ending.
  const std::string longName(240, 'n');
  const std::string hashed = partialPathFor("/home/u/" + longName);
  EXPECT_TRUE(hashed.starts_with("/home/u/.vantreo-partial-")) << hashed;
  // A later run has to arrive at the same name, or it could not find the partial file to resume.
  EXPECT_EQ(hashed, partialPathFor("/home/u/" + longName)) << "the same every time";
  EXPECT_NE(hashed, partialPathFor("/home/u/" + longName + "x"));
  for (const std::string& path : {partialPathFor("/a/b"), recordPathFor(partialPathFor("/a/b")),
                                  hashed, recordPathFor(hashed)}) {
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_TRUE(isPartialName(name)) << name;
    EXPECT_LE(name.size(), 255u) << name;
  }
  EXPECT_FALSE(isPartialName("big.bin"));
  EXPECT_FALSE(isPartialName(".vantreo-download-abc"));
}

TEST(PartialDownload, RecordKeepsItsSourceByteForByte) {
  // The process number in the folder name keeps test runs side by side from touching each other's
  // files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vantreo-record-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string partial = partialPathFor((folder / "f").string());
  // The first path holds a space and bytes that aren't valid UTF-8; the second source leaves its
  // optional value out. It is written over the first record, of which nothing may remain.
  for (const PartialSource& source :
       {PartialSource{"127.0.0.1:21", "/a b/\xff\xfe name", {12345, 1700000000}},
        PartialSource{"[::1]:2121", "/x", {1, std::nullopt}}}) {
    ASSERT_TRUE(writePartialRecord(partial, source));
    const auto read = readPartialRecord(partial);
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == source) << read->path;
  }
  std::FILE* file = std::fopen(recordPathFor(partial).c_str(), "w");
  std::fputs("something else\n", file);
  // Closing writes out the buffered text, so the read below sees it. A file that isn't a record
  // must give nothing.
  std::fclose(file);
  EXPECT_FALSE(readPartialRecord(partial));
  std::filesystem::remove_all(folder);
}

struct FeatCase {
  std::vector<std::string> lines;
  ChecksumCommand expected;
};

// The order is SHA-256, SHA-1, then MD5, wherever the command stands in the list. The star marks
// the server's current choice and doesn't count: SHA-256 wins over "SHA-1*". An algorithm such as
// CRC32 leaves the choice at None.
TEST(Checksum, StrongestOfferedCommandIsChosen) {
  const std::vector<FeatCase> cases = {
      {{"MLST type*;size*;", "UTF8"}, ChecksumCommand::None},
      {{"HASH SHA-1*;MD5"}, ChecksumCommand::HashSha1},
      {{"HASH SHA-256;SHA-1*;MD5"}, ChecksumCommand::HashSha256},
      {{"HASH MD5", "XSHA1"}, ChecksumCommand::XSha1},
      {{"XMD5", "XSHA256", "XSHA1"}, ChecksumCommand::XSha256},
      {{"xmd5"}, ChecksumCommand::XMd5},
      {{"HASH CRC32"}, ChecksumCommand::None},
  };
  for (const FeatCase& row : cases) {
    ChecksumCommand chosen = ChecksumCommand::None;
    // Each line is weighed against the best one so far. The space is added because FEAT indents
    // its feature lines.
    for (const std::string& line : row.lines) chosen = strongerChecksum(chosen, " " + line);
    EXPECT_EQ(chosen, row.expected) << row.lines.front();
  }
}

TEST(Checksum, FoundInTheRepliesOfHashAndTheXCommands) {
  const std::string sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
  // The length of 40 hex digits picks the checksum out from the algorithm, range and path around
  // it. Capital letters come back small, and the 39 digits in the last check are not accepted.
  EXPECT_EQ(checksumInReply("213 SHA-1 0-2 " + sha1 + " /abc", 40), sha1);
  EXPECT_EQ(checksumInReply("250 A9993E364706816ABA3E25717850C26C9CD0D89D", 40), sha1);
  EXPECT_EQ(checksumInReply("550 " + sha1, 40), std::nullopt) << "a refusal";
  EXPECT_EQ(checksumInReply("213 SHA-1 0-2 " + sha1.substr(1) + " /abc", 40), std::nullopt);
}

TEST(Checksum, OfAFileAsTheServerWouldGiveIt) {
  std::FILE* file = std::tmpfile();
  std::fputs("abc", file);
  // fileChecksum reads through the descriptor and would miss text still in the stdio buffer.
  // Writing leaves the descriptor at the end of the file, so each of the three calls has to read
  // from the start.
  std::fflush(file);
  const int fd = ::fileno(file);
  EXPECT_EQ(fileChecksum(fd, "SHA-1"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(fileChecksum(fd, "SHA-256"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(fileChecksum(fd, "MD5"), "900150983cd24fb0d6963f7d28e17f72");
  std::fclose(file);
}

// What is tried again: a dropped connection, a silent server, a 421; never a refusal.
TEST(Retry, OnlyADroppedConnectionIsTriedAgainAfterOneTwoAndFourSeconds) {
  struct Row {
    Outcome outcome;
    bool retried;
  };
  // An extended error is judged by its reply: 421 means that the server is closing the connection,
  // while 550 and 452 are answers that stand. A failed connect isn't a drop, since there was no
  // connection to lose.
  const std::vector<Row> rows = {
      {Outcome::failure(ERROR_INTERNET_CONNECTION_RESET), true},
      {Outcome::failure(ERROR_INTERNET_CONNECTION_ABORTED), true},
      {Outcome::failure(ERROR_INTERNET_TIMEOUT), true},
      {Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR, "421 Timeout."), true},
      {Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR, "550 No such file"), false},
      {Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR, "452 Disk full"), false},
      {Outcome::failure(ERROR_INTERNET_LOGIN_FAILURE, "530 Login incorrect."), false},
      {Outcome::failure(ERROR_INTERNET_OPERATION_CANCELLED), false},
      {Outcome::failure(ERROR_INTERNET_CANNOT_CONNECT), false},
      {Outcome::success("226 Done"), false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(isConnectionDrop(row.outcome), row.retried) << row.outcome.error << row.outcome.reply;
  }
  // Attempts are counted from 1 and the wait in milliseconds doubles each time.
  EXPECT_EQ(retryDelay(1).count(), 1000);
  EXPECT_EQ(retryDelay(2).count(), 2000);
  EXPECT_EQ(retryDelay(3).count(), 4000);
}

}  // namespace
