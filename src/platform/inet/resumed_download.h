// A download into a partial target that goes on from where it broke: the attempts after a
// dropped connection, the check of the joined whole, the start over once when it is wrong.
// FTP and SFTP give the attempt; the rest is the same.
#pragma once

#include <functional>

#include "platform/inet/local_files.h"
#include "platform/inet/retry.h"

namespace inet {

// How one attempt ended: whole, broken off (worth another), or with bytes that do not belong
// to the file (the server sent from elsewhere than asked, or the file changed).
enum class Received { Whole, Broken, WrongSize };

struct ResumedDownload {
  RetryClock& clock;
  CallMonitor* monitor;
  // One attempt: the bytes after those the target holds.
  std::function<Outcome(Received& how)> receive;
  // Of the whole target, where the server offers a checksum; true where it can't say.
  std::function<bool()> checksumMatches;
  const Tracer* tracer = nullptr;  // told of each attempt again
};

// Tried again from where it broke when the connection drops (kTransferRetries times), and
// received again from the start, once, when a resumed one comes out other than `listed` or
// the checksum; committed once whole.
Outcome receiveResumed(DownloadTarget& target, TransferType type, const ListedFile& listed,
                       const ResumedDownload& steps);

}  // namespace inet
