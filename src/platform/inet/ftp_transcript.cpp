// Pairing of commands and replies on the control connection, and the replies we read.
#include "platform/inet/ftp_transcript.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace inet {

namespace {

// Turns the bytes sent and the lines received on the control connection into pairs of command and
// reply, and reads a directory, a size or the features out of single replies. Complete commands
// wait in a queue in the order sent; a reply is gathered line by line and, once finished, filed
// with the command at the front. The pairing thus holds only if each command is noted before its
// reply comes in. The lookups read the filed pairs, and those that return a reply point into that
// list.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;

bool startsWithCode(std::string_view line) {
  return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
         std::isdigit(static_cast<unsigned char>(line[1])) &&
         std::isdigit(static_cast<unsigned char>(line[2]));
}

// Reads three characters unchecked, so startsWithCode must have held for the line.
int codeOf(std::string_view line) {
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string upper(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return result;
}

}  // namespace

// Bytes may come in pieces: "PW" returns nothing and is kept, and "D\r\n" then completes "PWD".
// Commands are stored without their line end, the form replyTo compares with.
std::vector<std::string> Transcript::commandBytesSent(std::string_view bytes) {
  unsentCommandBytes_.append(bytes);
  std::vector<std::string> commands;
  std::size_t end;
  while ((end = unsentCommandBytes_.find("\r\n")) != std::string::npos) {
    commands.push_back(unsentCommandBytes_.substr(0, end));
    unsentCommandBytes_.erase(0, end + 2);
  }
  waitingCommands_.insert(waitingCommands_.end(), commands.begin(), commands.end());
  return commands;
}

void Transcript::replyLine(std::string_view rawLine) {
  const std::string_view line = withoutLineEnd(rawLine);
  // Inside a multi-line reply only the opening code followed by a space, or standing alone, ends
  // it: after "211-Features:", both " UTF8" and "211-more" are added, and "211 End" closes.
  if (openReply_) {
    // A reply without end must not grow without end: its later lines are dropped, its last
    // line kept.
    const bool last = startsWithCode(line) && codeOf(line) == openReply_->code &&
                      (line.size() == 3 || line[3] == ' ');
    if (openReply_->text.size() + line.size() > kMaxReplyBytes && !last) return;
    openReply_->text += "\r\n";
    openReply_->text += line;
    if (last) finishReply();
    return;
  }
  if (!startsWithCode(line)) return;  // libcurl's own header lines, never the server's
  openReply_ = Reply{codeOf(line), std::string(line)};
  if (line.size() < 4 || line[3] != '-') finishReply();
}

void Transcript::finishReply() {
  Reply reply = std::move(*openReply_);
  openReply_.reset();
  std::string command;
  // A 1xx reply is preliminary, so its command stays queued for the final one: RETR answered by
  // 150 and then 226 gives two exchanges, both under RETR.
  if (reply.code >= 200 && !waitingCommands_.empty()) {
    command = std::move(waitingCommands_.front());
    waitingCommands_.erase(waitingCommands_.begin());
  } else if (reply.code < 200 && !waitingCommands_.empty()) {
    command = waitingCommands_.front();
  }
  // With nothing waiting the command stays empty, which is how sawGreeting knows the greeting.
  exchanges_.push_back({std::move(command), std::move(reply)});
}

const Reply* Transcript::lastReply() const {
  return exchanges_.empty() ? nullptr : &exchanges_.back().reply;
}

const Reply* Transcript::replyTo(std::string_view command) const {
  // Newest first, so a command sent twice gets its latest reply; while only a 1xx has come, the
  // answer is null.
  for (auto it = exchanges_.rbegin(); it != exchanges_.rend(); ++it) {
    if (it->command == command && it->reply.code >= 200) return &it->reply;
  }
  return nullptr;
}

bool Transcript::wasSent(std::string_view command) const {
  const auto same = [&](const Exchange& exchange) { return exchange.command == command; };
  return std::any_of(exchanges_.begin(), exchanges_.end(), same) ||
         std::find(waitingCommands_.begin(), waitingCommands_.end(), command) !=
             waitingCommands_.end();
}

bool Transcript::sawGreeting() const {
  return std::any_of(exchanges_.begin(), exchanges_.end(), [](const Exchange& exchange) {
    return exchange.command.empty() && exchange.reply.code == 220;
  });
}

// Half a command or an open reply goes too, or it would run into the next one's text.
void Transcript::clear() {
  unsentCommandBytes_.clear();
  waitingCommands_.clear();
  exchanges_.clear();
  notes_.clear();
  openReply_.reset();
}

// A doubled quote stands for one inside the name: 257 "/a""b" gives /a"b. Without a closing quote
// there is no result.
std::optional<std::string> directoryFromPwdReply(const Reply& reply) {
  if (reply.code != 257) return std::nullopt;
  const std::string_view text = reply.text;
  const auto open = text.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  std::string directory;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != '"') {
      directory += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '"') {
      directory += '"';
      ++i;
    } else {
      return directory;
    }
  }
  return std::nullopt;
}

namespace {

std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12a", an empty text or a value beyond 64 bits gives
  // nothing.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

// The last "(N bytes)" of the reply's last line counts; other servers say nothing of the size.
std::optional<std::uint64_t> sizeFromOpeningReply(const Reply& reply) {
  if (reply.code != 150 && reply.code != 125) return std::nullopt;
  const std::string_view text = reply.text;
  const auto close = text.rfind(" bytes)");
  if (close == std::string_view::npos) return std::nullopt;
  // Searched backwards from the size, so parentheses in a file name do no harm: "a(1).txt (1234
  // bytes)" gives 1234.
  const auto open = text.rfind('(', close);
  if (open == std::string_view::npos) return std::nullopt;
  return decimal(text.substr(open + 1, close - open - 1));
}

// `213 10000`: the whole reply is the number (RFC 3659).
std::optional<std::uint64_t> sizeFromSizeReply(const Reply& reply) {
  if (reply.code != 213 || !reply.text.starts_with("213 ")) return std::nullopt;
  return decimal(std::string_view(reply.text).substr(4));
}

// Sample reply:
//   211-Features:
//    MLST type*;size*;modify*;
//    UTF8
//   211 End
ServerFeatures featuresFromReply(const Reply& featReply) {
  ServerFeatures features;
  if (featReply.code != 211) return features;
  std::string_view text = featReply.text;
  while (!text.empty()) {
    const auto end = text.find("\r\n");
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    if (!line.starts_with(' ')) continue;
    // In " MLST type*;" the next space is at 5, so four characters are taken; without one, the
    // rest of the line is.
    const std::string name = upper(line.substr(1, line.find(' ', 1) - 1));
    features.mlst = features.mlst || name == "MLST";
    features.utf8 = features.utf8 || name == "UTF8";
    features.mfmt = features.mfmt || name == "MFMT";
  }
  return features;
}

}  // namespace inet
