// Partial downloads on disk: their names, the record of their source, and when they are stale.
#include "platform/inet/partial_download.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "platform/files/whole_io.h"

namespace inet {

namespace {

// Keeps a broken-off download as two files beside its target: the bytes received, and a small text
// record of the server, path, size and date they came from. All names derive from the target
// through partialPathFor, so nothing has to be remembered between runs. usablePartial ties the
// parts together: it finds the file, reads its record, compares it with the source now wanted, and
// either gives the length to go on from or removes the pair. recordText and readPartialRecord must
// agree on line order and labels.
constexpr std::string_view kSuffix = ".vantreo-partial";
constexpr std::string_view kRecordSuffix = ".source";
constexpr std::string_view kHashedPrefix = ".vantreo-partial-";
// A record with another first line reads as no record, and usablePartial then removes its partial,
// so changing this text gives up the partials already kept.
constexpr std::string_view kRecordHeader = "vantreo partial download 1";
constexpr std::size_t kLongestRecord = 16 * 1024;

std::string recordText(const PartialSource& source) {
  std::ostringstream text;
  text << kRecordHeader << "\nserver " << source.server << "\npath " << source.path << "\nsize "
       << source.listed.size << "\nmodified ";
  // An unknown date leaves "modified " with nothing after it, which the reader tells by the line's
  // 9 characters.
  if (source.listed.modified) text << *source.listed.modified;
  text << "\n";
  return text.str();
}

bool stale(const std::string& partialPath) {
  struct stat info {};
  // A write to the partial file renews its modification time, so the age counts from the last
  // bytes received. A file that can't be examined is not stale.
  if (::stat(partialPath.c_str(), &info) != 0) return false;
  return std::time(nullptr) - info.st_mtime > kPartialLifetimeSeconds;
}

}  // namespace

std::uint64_t stableHash(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  // Without the cast, a byte above 127 would be sign-extended where char is signed, and the name
  // would hash differently there. The multiplication wraps modulo 2^64.
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return hash;
}

std::string partialPathFor(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
  // The record's name is the longer of the two, so room for its suffix is kept. With a NAME_MAX of
  // 255 that leaves 248, and names of up to 231 bytes stay readable (1 + 231 + 16).
  const std::size_t longest = NAME_MAX - kRecordSuffix.size();
  if (1 + name.size() + kSuffix.size() <= longest) {
    return folder + "." + name + std::string(kSuffix);
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(stableHash(name)));
  return folder + std::string(kHashedPrefix) + hex;
}

std::string recordPathFor(const std::string& partialPath) {
  return partialPath + std::string(kRecordSuffix);
}

std::string partialPathOfRecord(const std::string& recordPath) {
  if (!recordPath.ends_with(kRecordSuffix)) return {};
  return recordPath.substr(0, recordPath.size() - kRecordSuffix.size());
}

bool isPartialName(const std::string& name) {
  const std::string_view view = name;
  // Taking the record suffix off first lets one test cover both files of a pair.
  const std::string_view bare =
      view.ends_with(kRecordSuffix) ? view.substr(0, view.size() - kRecordSuffix.size()) : view;
  return (bare.starts_with('.') && bare.ends_with(kSuffix)) || bare.starts_with(kHashedPrefix);
}

bool writePartialRecord(const std::string& partialPath, const PartialSource& source) {
  const std::string record = recordPathFor(partialPath);
  // O_TRUNC keeps the tail of a longer, older record from staying behind the new text; O_NOFOLLOW
  // makes the open fail where the name is a symbolic link.
  const int fd =
      ::open(record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const std::string text = recordText(source);
  const bool written = files::writeWholeAt(fd, text.data(), text.size(), 0) == 0;
  ::close(fd);
  return written;
}

std::optional<PartialSource> readPartialRecord(const std::string& partialPath) {
  const int fd = ::open(recordPathFor(partialPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text(kLongestRecord, '\0');
  const ssize_t got = ::read(fd, text.data(), text.size());
  ::close(fd);
  if (got <= 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(got));
  std::istringstream lines(text);
  std::string header, server, path, size, modified;
  std::getline(lines, header);
  std::getline(lines, server);
  std::getline(lines, path);
  std::getline(lines, size);
  std::getline(lines, modified);
  // A line that is missing leaves its string empty, which fails its label test, so a record cut
  // off before its last label counts as none.
  if (header != kRecordHeader || !server.starts_with("server ") || !path.starts_with("path ") ||
      !size.starts_with("size ") || !modified.starts_with("modified ")) {
    return std::nullopt;
  }
  PartialSource source{server.substr(7), path.substr(5), {}};
  try {
    // stoull and stoll throw on text without digits and on numbers out of range; both end as no
    // record.
    source.listed.size = std::stoull(size.substr(5));
    if (modified.size() > 9) source.listed.modified = std::stoll(modified.substr(9));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return source;
}

void removePartial(const std::string& partialPath) {
  ::unlink(partialPath.c_str());
  ::unlink(recordPathFor(partialPath).c_str());
}

std::optional<std::uint64_t> usablePartial(const std::string& target, const PartialSource& source) {
  const std::string partial = partialPathFor(target);
  struct stat info {};
  // lstat sees a symbolic link itself, not the file it leads to. Anything but a regular file is
  // left where it is.
  if (::lstat(partial.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const auto kept = readPartialRecord(partial);
  // Same server and path, but another size or date: a file listed with 5000 bytes when kept and
  // 6000 now is a different file, and the kept bytes are no start of it.
  const bool changed =
      kept && kept->server == source.server && kept->path == source.path && !(*kept == source);
  if (!kept || changed || stale(partial)) {
    removePartial(partial);
    return std::nullopt;
  }
  // Still here is a fresh partial of another remote file, or an empty one; neither gives bytes to
  // go on from, and neither is deleted.
  if (!(*kept == source) || info.st_size <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace inet
