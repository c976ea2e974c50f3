// The local side of transfers: a download target written safely, an upload source.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/inet/direct_writer.h"
#include "platform/inet/engine_outcome.h"
#include "platform/inet/line_endings.h"

namespace inet {

enum class ExistingTarget { Replace, Keep };
enum class Durability { Normal, WriteThrough };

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
  bool write(const char* data, std::size_t length);  // false: see failure()
  // The time the committed file gets (seconds since 1970); without it, the time of writing.
  void keepTime(std::int64_t seconds) { modified_ = seconds; }
  Outcome commit();
  void discard();
  const std::optional<Outcome>& failure() const { return failure_; }

 private:
  Outcome fail(int errnoValue);
  void startWriteBack();

  std::string target_;
  std::string folder_;
  std::string temporary_;
  int fd_ = -1;
  ExistingTarget existing_ = ExistingTarget::Replace;
  Durability durability_ = Durability::Normal;
  std::uint64_t written_ = 0;
  std::uint64_t flushed_ = 0;
  std::optional<std::int64_t> modified_;
  std::unique_ptr<DirectWriter> direct_;
  std::optional<Outcome> failure_;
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
  const std::optional<Outcome>& failure() const { return failure_; }

 private:
  std::optional<std::size_t> readRaw(char* buffer, std::size_t capacity);

  int fd_ = -1;
  TransferType type_ = TransferType::Binary;
  std::uint64_t size_ = 0;
  std::int64_t modified_ = 0;
  CrBeforeLfRemover remover_;
  std::vector<char> raw_;
  std::string converted_;
  std::size_t convertedOffset_ = 0;
  bool endReached_ = false;
  std::optional<Outcome> failure_;
};

}  // namespace inet
