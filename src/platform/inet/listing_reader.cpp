// Reading a listing within bounds.
#include "platform/inet/listing_reader.h"

#include <utility>

namespace inet {

// Splits incoming bytes into lines, parses them into entries and checks both bounds after each
// piece; finish() comes last and once, because it moves the result out.
ListingReader::ListingReader(const EngineLimits& limits, LineParser parse, CallMonitor* monitor)
    : mostEntries_(limits.listingEntries),
      parse_(std::move(parse)),
      monitor_(monitor),
      splitter_(limits.listingLineBytes) {}

bool ListingReader::take() {
  for (const std::string& line : lines_) {
    if (auto entry = parse_(line)) result_.entries.push_back(std::move(*entry));
  }
  lines_.clear();
  // Exactly the bound still passes: with mostEntries_ at 3, a third entry gives true, a fourth
  // false.
  return !splitter_.lineTooLong() && result_.entries.size() <= mostEntries_;
}

bool ListingReader::feed(std::string_view bytes) {
  splitter_.feed(bytes, lines_);
  const bool more = take();
  if (monitor_ != nullptr)
    monitor_->entriesRead = static_cast<std::int64_t>(result_.entries.size());
  return more;
}

ListingResult ListingReader::finish(Outcome end) {
  // feed() leaves lines_ empty, so this only repeats the bounds check, which outranks even a
  // successful `end`.
  if (!take()) {
    ListingEntries().swap(result_.entries);  // the memory goes back at once
    result_.end = Outcome::failure(ERROR_NOT_ENOUGH_MEMORY, end.reply);
    return std::move(result_);
  }
  result_.end = std::move(end);
  if (!result_.end.ok()) return std::move(result_);
  splitter_.finish(lines_);
  take();
  return std::move(result_);
}

}  // namespace inet
