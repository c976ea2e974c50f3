// The sizes of the files in the folders listed last: what a download may be checked against
// where the server doesn't announce the size when it starts sending.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inet/listing_parser.h"

namespace inet {

class ListedSizes {
 public:
  // `folder` and `path` are as the connection names them: "/a/b", or a server's own form. The
  // same folder listed again replaces its sizes.
  template <typename Entries>
  void remember(std::string_view folder, const Entries& entries);
  // The size listed for the file at `path` ("/a/b/name"), if its folder was among the last
  // listed (the newest always, older ones up to a bound on folders and on files). A file of the
  // same name hash may answer instead: a wrong size only costs a second look, never a wrong verdict
  // (see FtpConnection::receivedWhole).
  std::optional<std::uint64_t> find(std::string_view path) const;
  // The time listed with it (seconds since 1970), where the listing gave one.
  std::optional<std::int64_t> findTime(std::string_view path) const;

 private:
  static constexpr std::int64_t kNoTime = INT64_MIN;
  struct File {
    std::size_t nameHash;
    std::uint64_t size;
    std::int64_t modified;  // kNoTime when unknown
  };
  struct Folder {
    std::string name;  // without trailing '/'
    std::vector<File> sizes;
  };
  const File* findFile(std::string_view path) const;
  static constexpr std::size_t kFolders = 16;
  static constexpr std::size_t kFiles = 1'000'000;

  Folder& freshFolder(std::string_view folder);
  void keepWithinBounds();
  static std::size_t hashOf(std::string_view name);

  std::deque<Folder> folders_;  // newest first
};

// The sizes all connections of one session listed: a batch fetches a file on one connection
// that another listed.
struct SharedListedSizes {
  std::mutex mutex;
  ListedSizes sizes;
};

template <typename Entries>
void ListedSizes::remember(std::string_view folder, const Entries& entries) {
  Folder& fresh = freshFolder(folder);
  fresh.sizes.reserve(entries.size());  // no growth by doubling on a folder of millions
  for (const ListingEntry& entry : entries) {
    // A link's listed size is its target's name, not the file it leads to.
    if (entry.kind == EntryKind::File) {
      fresh.sizes.push_back(File{hashOf(entry.name), entry.size, entry.modified.value_or(kNoTime)});
    }
  }
  keepWithinBounds();
}

}  // namespace inet
