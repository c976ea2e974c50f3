// The trace's events: numbered by connection, timed, and without secrets.
#include "platform/inet/trace.h"

#include <atomic>
#include <cctype>
#include <utility>

namespace inet {

namespace {

int nextConnectionNumber() {
  static std::atomic<int> last{0};
  return ++last;
}

bool startsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return text.size() == word.size() || text[word.size()] == ' ';
}

}  // namespace

TraceSink commandsTo(std::function<void(const std::string& command)> observer) {
  if (!observer) return {};
  return [observer = std::move(observer)](const TraceEvent& event) {
    if (event.kind == TraceKind::CommandSent) observer(event.text);
  };
}

std::string shownCommand(std::string_view command) {
  return startsWithWord(command, "PASS") ? std::string("PASS ****") : std::string(command);
}

Tracer::Tracer(TraceSink sink) : sink_(std::move(sink)), number_(nextConnectionNumber()) {}

// A sink that fails, or memory that runs out, costs the trace its line, never the call.
void Tracer::send(TraceKind kind, std::string text, DWORD error) const {
  try {
    sink_(TraceEvent{kind, number_, std::chrono::system_clock::now(), std::move(text), error});
  } catch (...) {
  }
}

void Tracer::commandSent(std::string_view command) const {
  if (on()) send(TraceKind::CommandSent, shownCommand(command));
}

void Tracer::replyReceived(std::string_view reply) const {
  if (on()) send(TraceKind::ReplyReceived, std::string(reply));
}

void Tracer::status(std::string_view text) const {
  if (on()) send(TraceKind::Status, std::string(text));
}

void Tracer::error(DWORD error, std::string_view reply) const {
  if (on()) send(TraceKind::Error, std::string(reply), error);
}

void Tracer::connecting(std::string_view authority, bool again) const {
  if (on())
    send(TraceKind::Status,
         (again ? "Reconnecting to " : "Connecting to ") + std::string(authority));
}

void Tracer::retry(int attempt) const {
  if (on()) {
    send(TraceKind::Status,
         "Retry " + std::to_string(attempt) + " of " + std::to_string(kTransferRetries));
  }
}

}  // namespace inet
