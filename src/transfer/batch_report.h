// The end of a batch in words: what was not transferred and why.
#pragma once

#include <QString>

#include "transfer/batch_engine.h"

namespace transfer {

// The failed files, then the skipped ones (but those the user chose to skip), each with its reason;
// ends with the offer to try the failed ones again when there are any. Empty when there is nothing
// to tell. Bounded however many there are, and readable whatever bytes the names and reasons hold.
QString batchReportText(const BatchSummary& summary);

// Whether the report offers to try again.
inline bool offersRetry(const BatchSummary& summary) {
  return !summary.retryRequest.sources.empty();
}

}  // namespace transfer
