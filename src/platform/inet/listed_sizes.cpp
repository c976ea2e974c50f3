/*
 * Keeps file sizes and times from recent folder listings and answers lookups by full path. A new
 * listing puts its folder at the front, fills it there, and then has older folders cut from the
 * back. A lookup splits the path at its last slash, matches the folder by name and the file by a
 * hash of its name. Nothing here locks; SharedListedSizes pairs an instance with a mutex.
 */
#include "platform/inet/listed_sizes.h"

#include <algorithm>
#include <functional>

namespace inet {

namespace {

// The root "/" becomes an empty name, which is also what findFile gets for "/name".
std::string_view withoutTrailingSlashes(std::string_view folder) {
  while (folder.ends_with('/')) folder.remove_suffix(1);
  return folder;
}

}  // namespace

std::size_t ListedSizes::hashOf(std::string_view name) {
  return std::hash<std::string_view>{}(name);
}

ListedSizes::Folder& ListedSizes::freshFolder(std::string_view folder) {
  folder = withoutTrailingSlashes(folder);
  std::erase_if(folders_, [&](const Folder& known) { return known.name == folder; });
  folders_.push_front(Folder{std::string(folder), {}});
  return folders_.front();
}

void ListedSizes::keepWithinBounds() {
  std::size_t files = 0;
  std::size_t kept = 0;
  // The newest folder stays whatever its size. With 600,000, 300,000 and 200,000 files, the third
  // brings the sum to 1,100,000, so two are kept.
  for (const Folder& folder : folders_) {
    files += folder.sizes.size();
    if (kept > 0 && (kept == kFolders || files > kFiles)) break;
    ++kept;
  }
  folders_.resize(kept);
}

const ListedSizes::File* ListedSizes::findFile(std::string_view path) const {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return nullptr;
  const std::string_view folder = withoutTrailingSlashes(path.substr(0, slash));
  const auto known = std::find_if(folders_.begin(), folders_.end(),
                                  [&](const Folder& listed) { return listed.name == folder; });
  if (known == folders_.end()) return nullptr;
  const std::size_t hash = hashOf(path.substr(slash + 1));
  const auto found = std::find_if(known->sizes.begin(), known->sizes.end(),
                                  [&](const File& file) { return file.nameHash == hash; });
  return found == known->sizes.end() ? nullptr : &*found;
}

std::optional<std::uint64_t> ListedSizes::find(std::string_view path) const {
  const File* file = findFile(path);
  if (file == nullptr) return std::nullopt;
  return file->size;
}

std::optional<std::int64_t> ListedSizes::findTime(std::string_view path) const {
  const File* file = findFile(path);
  if (file == nullptr || file->modified == kNoTime) return std::nullopt;
  return file->modified;
}

}  // namespace inet
