// A listing read as it arrives, line by line, within the engine's bounds.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inet/connection_contract.h"

namespace inet {

// A server that lists without end, or sends a line without end, would take all memory: past
// either bound the reading stops and what it held is freed.
class ListingReader {
 public:
  using LineParser = std::function<std::optional<ListingEntry>(std::string_view line)>;

  ListingReader(const EngineLimits& limits, LineParser parse, CallMonitor* monitor);

  // False once past a bound: the transfer is to stop.
  bool feed(std::string_view bytes);
  // The entries, with `end`; error 8 past a bound. A listing that broke off keeps what came
  // but not its cut last line, which may be a cut name.
  ListingResult finish(Outcome end);

 private:
  bool take();

  std::size_t mostEntries_;
  LineParser parse_;
  CallMonitor* monitor_;
  LineSplitter splitter_;
  std::vector<std::string> lines_;
  ListingResult result_;
};

}  // namespace inet
