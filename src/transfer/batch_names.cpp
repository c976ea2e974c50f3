// Names and paths of a batch: joined and checked byte for byte.
#include "transfer/batch_names.h"

#include <vector>

#include "transfer/batch.h"

namespace transfer {

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !path.ends_with('/')) path += '/';
  path += name;
  return path;
}

std::string lastPart(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentOf(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::optional<std::string> resolvedPath(std::string_view base, std::string_view target) {
  const std::string whole = target.starts_with('/') ? std::string(target) : joinPath(base, target);
  std::vector<std::string_view> parts;
  std::string_view rest = whole;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(part);
    } else if (parts.empty()) {
      return std::nullopt;
    } else {
      parts.pop_back();
    }
  }
  std::string path;
  for (const std::string_view part : parts) path.append("/").append(part);
  return path.empty() ? std::string("/") : path;
}

// The names the single Get refuses too, and those no local file can carry.
std::string localNameProblem(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return "the server listed a name that can't be a local file's name";
  }
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return "its name holds a \"/\" or a NUL, which no local file name can";
  }
  if (name.find('\\') != std::string_view::npos) {
    return "its name holds a backslash, which the local folder doesn't take";
  }
  return commandNameProblem(name);
}

std::string commandNameProblem(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) {
      return "its name holds a line end or another control character, which no FTP command "
             "can carry";
    }
  }
  return {};
}

std::string numberedName(const std::string& name, int n) {
  // A leading dot is part of the name (".profile"), not an extension.
  const auto dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  return stem + " (" + std::to_string(n) + ")" + extension;
}

}  // namespace transfer
