// Names and paths of a batch: joined and checked byte for byte.
#include "transfer/batch_names.h"

#include "transfer/batch_engine.h"

namespace transfer {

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
