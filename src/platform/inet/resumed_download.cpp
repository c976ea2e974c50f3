// The attempts of a download that goes on from where it broke, and the check of its whole.
#include "platform/inet/resumed_download.h"

namespace inet {

Outcome receiveResumed(DownloadTarget& target, TransferType type, const ListedFile& listed,
                       const ResumedDownload& steps) {
  for (bool firstRound = true;; firstRound = false) {
    bool resumed = false;
    Received how = Received::Broken;
    Outcome outcome = withRetries(
        steps.clock, steps.monitor,
        [&] {
          resumed = resumed || target.size() > 0;
          return steps.receive(how);
        },
        [&] { return how == Received::WrongSize; }, steps.tracer);
    // Where bytes were joined, the whole must be the file listed, and match the server's
    // checksum where it offers one.
    if (outcome.ok() && resumed && type == TransferType::Binary &&
        (target.size() != listed.size || !steps.checksumMatches())) {
      how = Received::WrongSize;
      outcome = Outcome::failure(ERROR_INTERNET_CONNECTION_ABORTED, outcome.reply);
    }
    // The bytes are of no use, and the whole file comes once more.
    if (how == Received::WrongSize) {
      if (!target.restart()) return Outcome::failure(target.failure()->error, outcome.reply);
      if (resumed && firstRound) continue;
    }
    if (!outcome.ok()) return outcome;
    const Outcome committed = target.commit();
    return committed.ok() ? outcome : Outcome::failure(committed.error, outcome.reply);
  }
}

}  // namespace inet
