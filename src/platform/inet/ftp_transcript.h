// What was said on the control connection during one operation: commands paired with replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inet {

struct Reply {
  int code = 0;
  std::string text;  // every line of the reply, joined by CR LF, without the final CR LF
};

struct Exchange {
  std::string command;  // empty for what the server says unasked (its greeting)
  Reply reply;
};

// Fed with the bytes libcurl sends and each reply line it receives, in order. A reply is
// paired with the oldest command still waiting; 1xx replies are preliminary and leave it
// waiting for its final reply.
class Transcript {
 public:
  // Returns the complete commands (without CR LF) found in these bytes.
  std::vector<std::string> commandBytesSent(std::string_view bytes);
  void replyLine(std::string_view line);
  // A line of the library's own, kept apart from the exchanges: no reply, no command.
  void note(std::string line) { notes_.push_back(std::move(line)); }

  const std::vector<Exchange>& exchanges() const { return exchanges_; }
  const std::vector<std::string>& notes() const { return notes_; }
  const Reply* lastReply() const;
  const Reply* replyTo(std::string_view command) const;  // the last one, if any
  bool wasSent(std::string_view command) const;          // answered or not
  // A greeting came: libcurl (re)connected during this operation.
  bool sawGreeting() const;
  void clear();

 private:
  void finishReply();

  std::string unsentCommandBytes_;
  std::vector<std::string> waitingCommands_;
  std::vector<Exchange> exchanges_;
  std::vector<std::string> notes_;
  std::optional<Reply> openReply_;  // a multi-line reply still being read
  std::string openReplyCommand_;
};

// The directory in a 257 reply: `257 "/a ""b"" c" is current` -> `/a "b" c`.
std::optional<std::string> directoryFromPwdReply(const Reply& reply);

// The size a server announces when it opens a download: vsftpd's
// `150 Opening BINARY mode data connection for f (10000 bytes).`; nullopt when it names none.
std::optional<std::uint64_t> sizeFromOpeningReply(const Reply& reply);

std::optional<std::uint64_t> sizeFromSizeReply(const Reply& reply);

struct ServerFeatures {
  bool mlst = false;
  bool utf8 = false;
  bool mfmt = false;  // sets a file's modification time
};

ServerFeatures featuresFromReply(const Reply& featReply);

}  // namespace inet
