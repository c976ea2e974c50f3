// The local side of transfers: a download target written safely, an upload source.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inet/direct_writer.h"
#include "platform/inet/engine_outcome.h"
#include "platform/inet/line_endings.h"
#include "platform/inet/partial_download.h"

namespace inet {

enum class ExistingTarget { Replace, Keep };
enum class Durability { Normal, WriteThrough };
// FromTarget: as Resume, and with no partial kept, the target's own bytes are the start.
enum class PartialStart { Resume, FromTarget, StartOver };

// A download goes to a temporary file beside the target and replaces the target only once
// complete and on disk, so a failed download never destroys the file that was there.
// Destroying an uncommitted target removes the temporary file. A write-through download goes
// straight to the disk where the file system allows it, else through the page cache, written
// back as it arrives.
class DownloadTarget {
 public:
  DownloadTarget() = default;
  DownloadTarget(const DownloadTarget&) = delete;
  DownloadTarget& operator=(const DownloadTarget&) = delete;
  ~DownloadTarget();

  Outcome open(const std::string& path, ExistingTarget existing, Durability durability);
  // As open, but into the partial file kept for the target (partialPathFor), `source` recorded
  // beside it; what arrived stays there when the download ends without a commit. With Resume,
  // a partial of the same source goes on from its end; anything else there is emptied.
  Outcome openPartial(const std::string& path, ExistingTarget existing, Durability durability,
                      const PartialSource& source, PartialStart start);
  bool write(const char* data, std::size_t length);  // false: see failure()
  // The time the committed file gets (seconds since 1970); without it, the time of writing.
  void keepTime(std::int64_t seconds) { modified_ = seconds; }
  // The bytes the file holds so far, those an earlier download kept included.
  std::uint64_t size() const { return written_; }
  // Empties the file, to receive the download again from its start; false: see failure().
  bool restart();
  // The checksum of what the file holds (checksum.h's algorithm names); nullopt when unknown.
  std::optional<std::string> checksum(std::string_view algorithm);
  Outcome commit();
  // Removes the temporary file, also a partial one.
  void discard();
  const std::optional<Outcome>& failure() const { return failure_; }

 private:
  Outcome fail(int errnoValue);
  Outcome checkTarget(const std::string& path, ExistingTarget existing, Durability durability);
  std::uint64_t copyTargetStart(std::uint64_t wholeSize);
  void startWriteBack();
  void keepPartial();
  void startWriter();

  std::string target_;
  std::string folder_;
  std::string temporary_;
  int fd_ = -1;
  ExistingTarget existing_ = ExistingTarget::Replace;
  Durability durability_ = Durability::Normal;
  std::uint64_t written_ = 0;
  std::uint64_t flushed_ = 0;
  std::optional<std::int64_t> modified_;
  mode_t targetMode_ = 0644;
  std::unique_ptr<DirectWriter> direct_;
  std::optional<Outcome> failure_;
  bool partial_ = false;  // a partial file, kept when the download ends uncommitted
};

enum class TransferType { Binary, Ascii };

class UploadSource {
 public:
  UploadSource() = default;
  UploadSource(const UploadSource&) = delete;
  UploadSource& operator=(const UploadSource&) = delete;
  ~UploadSource();

  Outcome open(const std::string& path, TransferType type);
  // Bytes as they go on the wire (before libcurl's ASCII conversion); nullopt on a read error.
  std::optional<std::size_t> read(char* buffer, std::size_t capacity);
  std::optional<std::uint64_t> wireSize() const;       // known for binary uploads only
  bool rewind();                                       // to send the file again from its start
  std::int64_t modified() const { return modified_; }  // seconds since 1970
  // The checksum of the file's first `length` bytes (checksum.h's algorithm names).
  std::optional<std::string> checksumOfStart(std::string_view algorithm,
                                             std::uint64_t length) const;
  // To send the binary file from `offset` on, where an earlier upload broke off.
  bool skipTo(std::uint64_t offset);
  // What tells this file apart from another, or from itself changed: device, inode, size,
  // modification time.
  std::string identity() const { return identity_; }
  const std::optional<Outcome>& failure() const { return failure_; }

 private:
  std::optional<std::size_t> readRaw(char* buffer, std::size_t capacity);

  int fd_ = -1;
  TransferType type_ = TransferType::Binary;
  std::uint64_t size_ = 0;
  std::int64_t modified_ = 0;
  std::uint64_t offset_ = 0;
  std::string identity_;
  CrBeforeLfRemover remover_;
  std::vector<char> raw_;
  std::string converted_;
  std::size_t convertedOffset_ = 0;
  bool endReached_ = false;
  std::optional<Outcome> failure_;
};

}  // namespace inet
