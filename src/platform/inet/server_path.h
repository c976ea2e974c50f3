// Server paths as byte strings: joined, split and resolved, never decoded, so that a name goes
// back to the server exactly as it came.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace inet {

// "/a" + "b" -> "/a/b"; "/" + "b" -> "/b"; "" + "b" -> "b".
std::string joinPath(std::string_view folder, std::string_view name);
// The last part of a path: "/a/b" -> "b", "/a/b/" -> "b".
std::string lastPart(std::string_view path);
// "/a/b" -> "/a"; "/b" -> "/"; "b" -> "".
std::string parentOf(std::string_view path);
// "/a/./b/../c" -> "/a/c", with `base` for a relative path; nullopt above the root.
std::optional<std::string> resolvedPath(std::string_view base, std::string_view target);
// The same for an absolute path, where ".." at the root stays at the root, as a shell's `cd`
// does: "/../a" -> "/a".
std::string normalizedPath(std::string_view path);

}  // namespace inet
