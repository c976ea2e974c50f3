// libFuzzer target: what a server says on the control connection, cut into reply lines and
// read by every reply reader: PWD's 257, the size in a 150, FEAT, multi-line replies. (EPSV and
// PASV replies are read by libcurl itself, which is fuzzed on its own.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/inet/ftp_transcript.h"

namespace {

void require(bool holds, const char* what, std::string_view text) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\ntext: [%.*s]\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// The directory is the quoted text of the reply with each doubled quote made one.
void checkPwd(const inet::Reply& reply) {
  const auto directory = inet::directoryFromPwdReply(reply);
  if (!directory) return;
  require(reply.code == 257, "a directory from a reply other than 257", reply.text);
  std::string quoted;
  for (const char c : *directory) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  require(reply.text.find('"' + quoted + '"') != std::string::npos,
          "directory is not the quoted text of the reply", reply.text);
}

void checkReply(const inet::Reply& reply) {
  char code[8];
  std::snprintf(code, sizeof code, "%03d", reply.code);
  require(reply.text.compare(0, 3, code) == 0, "reply text does not start with its code",
          reply.text);
  require(reply.text.size() <= 70 * 1024, "a reply grew past its bound", reply.text);
  checkPwd(reply);
  if (const auto size = inet::sizeFromOpeningReply(reply)) {
    require(reply.code == 150 || reply.code == 125, "a size from a reply other than 1xx",
            reply.text);
    require(reply.text.find(std::to_string(*size) + " bytes)") != std::string::npos,
            "the size is not the reply's number", reply.text);
  }
  if (inet::sizeFromSizeReply(reply)) {
    require(reply.text.starts_with("213 ") &&
                reply.text.find_first_not_of("0123456789", 4) == std::string::npos,
            "a size from a reply that is not a number alone", reply.text);
  }
  const inet::ServerFeatures features = inet::featuresFromReply(reply);
  require(reply.code == 211 || (!features.mlst && !features.utf8), "features outside a 211",
          reply.text);
}

}  // namespace

// The first line of the input is the commands sent (separated by '|'), the rest the replies.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto firstEnd = bytes.find('\n');
  std::string commands(bytes.substr(0, firstEnd));
  for (char& c : commands) c = c == '|' ? '\r' : c;
  inet::Transcript transcript;
  (void)transcript.commandBytesSent(commands + "\r\n");
  bytes = firstEnd == std::string_view::npos ? std::string_view() : bytes.substr(firstEnd + 1);
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end == std::string_view::npos ? end : end + 1);
    transcript.replyLine(line);
    bytes.remove_prefix(line.size());
  }
  for (const inet::Exchange& exchange : transcript.exchanges()) checkReply(exchange.reply);
  if (const inet::Reply* last = transcript.lastReply()) checkReply(*last);
  (void)transcript.sawGreeting();
  (void)transcript.replyTo("PWD");
  return 0;
}
