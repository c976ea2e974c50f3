// One trace of every connection's conversation: typed events, given to one sink for the whole
// library, each with its connection's number and its time.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/inet/wininet.h"

namespace inet {

enum class TraceKind {
  CommandSent,    // a command as it went out, without CR LF; SFTP: one per request ("GET /a")
  ReplyReceived,  // a whole reply, all its lines joined by CR LF
  Status,         // the library's own account: connecting, TLS, keys, log-in, retries
  Error,          // a call that failed: its WinInet code, and the reply that told why
};

struct TraceEvent {
  TraceKind kind = TraceKind::Status;
  int connection = 0;  // 1, 2, ...: one number for each connection the process makes
  std::chrono::system_clock::time_point time;
  std::string text;             // never a password or passphrase
  DWORD error = ERROR_SUCCESS;  // for Error
};

// Called on the thread that runs the connection's call: the batches' and the deletes'
// connections call it from theirs, so a sink guards what it keeps. Empty: nobody listens,
// and no event is made.
using TraceSink = std::function<void(const TraceEvent&)>;

// A sink that hands on only the commands' texts, for those who count what was sent.
TraceSink commandsTo(std::function<void(const std::string& command)> observer);

// "PASS secret" -> "PASS ****": the one place a command's secret is taken out, where the
// event is made, so that no sink ever holds it.
std::string shownCommand(std::string_view command);

// One connection's side of the trace. Each call costs one test of the sink when nobody listens.
class Tracer {
 public:
  explicit Tracer(TraceSink sink);

  bool on() const { return static_cast<bool>(sink_); }
  int number() const { return number_; }

  void commandSent(std::string_view command) const;
  void replyReceived(std::string_view reply) const;
  void status(std::string_view text) const;
  void error(DWORD error, std::string_view reply) const;
  // "Connecting to host:port", or "Reconnecting to host:port" once logged in.
  void connecting(std::string_view authority, bool again) const;
  // "Retry 1 of 3": the attempt after the first that is about to start.
  void retry(int attempt) const;

 private:
  void send(TraceKind kind, std::string text, DWORD error = ERROR_SUCCESS) const;

  TraceSink sink_;
  int number_;
};

}  // namespace inet
