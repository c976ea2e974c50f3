// Soak test: many connect, list, get, disconnect cycles against real servers, with the open
// files and the memory of the process held flat. Outside the default test run (label "soak").
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/inet/curl_wininet.h"
#include "support/ftp_server.h"

namespace {

namespace fs = std::filesystem;
using inet::DWORD;
using inet::HINTERNET;
using testsupport::ServerKind;

// AddressSanitizer keeps freed memory in quarantine and replaces malloc: under it only the open
// files are held flat here, and LeakSanitizer checks the memory when the program ends.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Asked in an inner #if because a compiler without __has_feature cannot parse the call, not even
// behind a defined() on the same line.
constexpr bool kMemoryIsMeasurable = false;
#else
constexpr bool kMemoryIsMeasurable = true;
#endif
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

// These cycles run before the baseline is taken, whatever the cycle count. With the default of
// 1000, cycles 51 to 1000 are the measured ones.
constexpr int kWarmUpCycles = 50;
constexpr long kFileBytes = 256 * 1024;
// In sorted order, since cycle() sorts the names it received before comparing. An entry added in
// SetUp needs its sorted place here too.
const std::vector<std::string> kServedNames{"a folder", "one.txt", "sample.bin", "two words.txt"};

// atoi gives 0 for text that does not start with a number, so an unset variable, "abc", "0" and
// "-5" all mean 1000.
int cycleCount() {
  const char* text = std::getenv("VANTREO_SOAK_CYCLES");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 1000;
}

// How much of the machine the process holds right now.
struct Usage {
  long openFiles = 0;
  long rssKiB = 0;
  long heapBytes = 0;  // malloc'd and not freed
};

Usage usageNow() {
  Usage usage;
  // The count includes the descriptor the iterator itself holds on the folder. Every sample has
  // it, so it cancels out when samples are compared.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    ++usage.openFiles;
  }
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The label is six characters long; atol skips the blanks after it and stops at the unit, so
    // "VmRSS:   5120 kB" gives 5120.
    if (line.rfind("VmRSS:", 0) == 0) usage.rssKiB = std::atol(line.c_str() + 6);
  }
  // Signed, so that a heap that shrank gives a negative growth instead of wrapping to a huge one.
  usage.heapBytes = static_cast<long>(mallinfo2().uordblks);
  return usage;
}

fs::path makeTemporaryFolder(const char* what) {
  std::string pattern =
      (fs::temp_directory_path() / (std::string("vantreo-soak-") + what + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in place, so pattern then names the new folder. An
  // empty path reports failure.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

class SoakTest : public testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // One visit as the window makes it; fails the test on any step that goes wrong.
  void cycle(int number);

  fs::path served_;
  fs::path local_;
  std::unique_ptr<testsupport::FtpServer> server_;
  std::unique_ptr<inet::WinInet> inet_;
};

void SoakTest::SetUp() {
  served_ = makeTemporaryFolder("served");
  local_ = makeTemporaryFolder("local");
  ASSERT_FALSE(served_.empty() || local_.empty());
  fs::create_directory(served_ / "a folder");
  std::ofstream(served_ / "one.txt") << "1\r\n";
  std::ofstream(served_ / "two words.txt") << "two words\n";
  std::ofstream(served_ / "sample.bin", std::ios::binary) << std::string(kFileBytes, 'x');
  std::string whyNot;
  server_ = testsupport::FtpServer::start(GetParam(), served_, {}, &whyNot);
  // A server that cannot start skips the test instead of failing it. TearDown still runs, with
  // inet_ and server_ null.
  if (!server_) GTEST_SKIP() << "no " << testsupport::serverKindName(GetParam()) << ": " << whyNot;
  inet_ = inet::makeCurlWinInet(inet::EngineTimeouts{10, 10, 10});
}

void SoakTest::TearDown() {
  // The client goes while its server still runs, and the folders go last, once nothing serves from
  // them.
  inet_.reset();
  server_.reset();
  std::error_code ignored;
  fs::remove_all(served_, ignored);
  fs::remove_all(local_, ignored);
}

// A failed ASSERT leaves only this function, so the test's loops ask HasFailure() before each
// further cycle.
void SoakTest::cycle(int number) {
  const HINTERNET session =
      inet_->InternetOpenA("Vantreo", inet::INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  ASSERT_NE(session, 0u) << "cycle " << number;
  const HINTERNET connection = inet_->InternetConnectA(
      session, server_->serverText(), inet::INTERNET_INVALID_PORT_NUMBER, server_->user(),
      server_->password(), inet::INTERNET_SERVICE_FTP, inet::INTERNET_FLAG_PASSIVE, 0);
  ASSERT_NE(connection, 0u) << "cycle " << number << ": error " << inet_->GetLastError();

  std::vector<std::string> names;
  inet::WIN32_FIND_DATA record;
  const HINTERNET find = inet_->FtpFindFirstFileA(connection, "*.*", &record, 0, 0);
  ASSERT_NE(find, 0u) << "cycle " << number << ": error " << inet_->GetLastError();
  // The find call has already filled record with the first entry, so it is stored before the next
  // one is asked for.
  do {
    names.emplace_back(record.cFileName);
  } while (inet_->InternetFindNextFileA(find, &record));
  // A false return means the end of the list or an error, and only the last error tells which. It
  // is read before the next call can replace it.
  EXPECT_EQ(inet_->GetLastError(), inet::ERROR_NO_MORE_FILES) << "cycle " << number;
  inet_->InternetCloseHandle(find);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, kServedNames) << "cycle " << number;

  const fs::path target = local_ / "sample.bin";
  // The false lets the download overwrite the copy left by the cycle before, as local_ is emptied
  // only in TearDown.
  EXPECT_TRUE(inet_->FtpGetFileA(connection, "sample.bin", target.string(), false,
                                 inet::FILE_FLAG_WRITE_THROUGH, inet::FTP_TRANSFER_TYPE_BINARY, 0))
      << "cycle " << number << ": error " << inet_->GetLastError();
  EXPECT_EQ(fs::file_size(target), static_cast<std::uintmax_t>(kFileBytes)) << "cycle " << number;

  EXPECT_TRUE(inet_->InternetCloseHandle(connection)) << "cycle " << number;
  EXPECT_TRUE(inet_->InternetCloseHandle(session)) << "cycle " << number;
}

void print(const char* label, int cycles, const Usage& usage) {
  std::printf("%-10s %6d cycles  %4ld open files  %8ld KiB RSS  %10ld heap bytes\n", label, cycles,
              usage.openFiles, usage.rssKiB, usage.heapBytes);
  std::fflush(stdout);
}

// After the warm-up (libcurl's and the allocator's one-time setup) nothing may grow: no
// descriptor, and no more memory than allocator noise.
TEST_P(SoakTest, ConnectListGetDisconnectStaysFlat) {
  const int cycles = cycleCount();
  for (int i = 1; i <= kWarmUpCycles && !HasFailure(); ++i) cycle(i);
  const Usage start = usageNow();
  print("warmed up", kWarmUpCycles, start);
  // Peaks catch what the end alone would miss: 12 files at the start, 13 after cycle 400 and 12 at
  // the end passes the first check below but not the second.
  Usage peak = start;
  for (int i = kWarmUpCycles + 1; i <= cycles && !HasFailure(); ++i) {
    cycle(i);
    const Usage now = usageNow();
    peak.openFiles = std::max(peak.openFiles, now.openFiles);
    peak.rssKiB = std::max(peak.rssKiB, now.rssKiB);
    peak.heapBytes = std::max(peak.heapBytes, now.heapBytes);
    if (i % 100 == 0) print("after", i, now);
  }
  const Usage end = usageNow();
  print("peak", cycles, peak);
  EXPECT_EQ(end.openFiles, start.openFiles);
  EXPECT_EQ(peak.openFiles, start.openFiles);
  // The descriptor checks come before this return, so they hold under AddressSanitizer too.
  if (!kMemoryIsMeasurable) return;
  EXPECT_LE(end.rssKiB - start.rssKiB, 2048) << "RSS grew by KiB";
  // The limit covers the whole run: over 950 measured cycles, a leak of 300 bytes a cycle adds up
  // to 285000, above the 262144 allowed. The memory peaks are printed but not checked.
  EXPECT_LE(end.heapBytes - start.heapBytes, 256 * 1024) << "heap grew by bytes";
}

// GoogleTest takes only letters, digits and underscores in these names, so serverKindName must
// return nothing else.
INSTANTIATE_TEST_SUITE_P(Servers, SoakTest,
                         testing::Values(ServerKind::Pyftpdlib, ServerKind::Vsftpd),
                         [](const auto& info) { return testsupport::serverKindName(info.param); });

}  // namespace
