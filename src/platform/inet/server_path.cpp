// Server paths as byte strings: joined, split and resolved, never decoded.
#include "platform/inet/server_path.h"

#include <vector>

namespace inet {

namespace {

// The parts of `path` with "." and ".." taken away; nullopt where ".." would go above the root
// and `aboveRootFails`.
std::optional<std::string> resolved(std::string_view path, bool aboveRootFails) {
  // A stack of the parts kept so far, as views into `path`: "/a/./b//../c" pushes a and b, ".."
  // takes b off, and c gives "/a/c".
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Empty parts come from leading, doubled and trailing slashes.
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(part);
    } else if (!parts.empty()) {
      parts.pop_back();
    } else if (aboveRootFails) {
      return std::nullopt;
    }
  }
  std::string joined;
  for (const std::string_view part : parts) joined.append("/").append(part);
  // With no parts left the path is the root, and a relative path comes out absolute as well.
  return joined.empty() ? std::string("/") : joined;
}

}  // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder adds no slash, since that would turn a relative name into one at the root.
  if (!path.empty() && !path.ends_with('/')) path += '/';
  path += name;
  return path;
}

std::string lastPart(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  // "/a/b/" gives "b"; the root alone gives an empty name.
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentOf(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const auto slash = path.rfind('/');
  // A bare name has no parent to tell, so the result is empty; "/a" and the root itself both give
  // "/".
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::optional<std::string> resolvedPath(std::string_view base, std::string_view target) {
  // An absolute target ignores `base`.
  return resolved(target.starts_with('/') ? std::string(target) : joinPath(base, target), true);
}

std::string normalizedPath(std::string_view path) {
  // With false, ".." at the root is dropped instead of failing, so there is a value to take.
  return *resolved(path, false);
}

}  // namespace inet
