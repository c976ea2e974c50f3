// One file of a download batch: its conflict settled, fetched with the library's own Get, and
// given the server's time.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/inet/limits.h"
#include "transfer/batch_names.h"
#include "transfer/batch_workers.h"

namespace transfer {

namespace {

bool localNameTaken(const std::string& folder, const std::string& name) {
  struct stat info {};
  return ::lstat(joinPath(folder, name).c_str(), &info) == 0;
}

std::optional<std::uint64_t> localSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// The server's time, so that "overwrite if newer" and a second run compare like with like.
void keepServerTime(const std::string& path, std::optional<std::int64_t> modified) {
  if (!modified) return;
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*modified), 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A file the user chose alone may come without its listed size and time; its folder's listing
// gives them, so that "overwrite if newer" has the server's time to compare.
void learnListedFacts(JobContext& context, FileJob& job) {
  if (job.modified) return;
  const auto contents = chosenFolderContents(context, job.place->source);
  if (!contents) return;
  const auto found = contents->entries.find(job.name);
  if (found == contents->entries.end()) return;
  job.modified = found->second.modified;
  if (!job.size) job.size = found->second.size;
}

struct BatchDownloadTarget {
  std::string path;
  bool replaces = false;  // a file of that name is there
  bool resume = false;    // the file there is taken for its start
};

// Where the file goes, asking first when something is there; nullopt to leave it.
std::optional<BatchDownloadTarget> downloadTarget(JobContext& context, FileJob& job) {
  const std::string target = job.targetPath();
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) return BatchDownloadTarget{target};
  if (S_ISDIR(info.st_mode)) {
    context.run.problem(ProblemKind::Failed, job.asSource(),
                        "A folder of that name is in the local folder.");
    return std::nullopt;
  }
  learnListedFacts(context, job);
  const ConflictQuestion question{Direction::Download,
                                  job.sourcePath(),
                                  target,
                                  job.size,
                                  job.modified,
                                  static_cast<std::uint64_t>(info.st_size),
                                  info.st_mtime};
  const Resolution resolution = resolveConflict(
      context, question, job.name,
      [&](const std::string& name) { return localNameTaken(job.place->target, name); },
      [&] { return localSize(target); });
  if (isCancelled(context)) return std::nullopt;
  if (resolution.action == Resolution::Action::Skip) {
    context.run.conflictSkipped(job.asSource(), resolution);
    return std::nullopt;
  }
  return BatchDownloadTarget{joinPath(job.place->target, resolution.name),
                             resolution.name == job.name, resolution.resume};
}

// A big file goes on from where a drop broke it, the library trying it again by itself, and
// from what an earlier try of the same remote file kept; what arrived is checked once whole.
// A cancel leaves nothing of it behind.
bool fetch(JobContext& context, const FileJob& job, const BatchDownloadTarget& target,
           inet::DWORD& error) {
  inet::WinInet& library = context.run.library();
  // A file that replaces one is written through to the disk as a single Get's is; a new one,
  // most of a batch's small files, goes through the page cache (the library syncs both before
  // the rename all the same).
  const inet::DWORD durability = target.replaces ? inet::FILE_FLAG_WRITE_THROUGH : 0;
  const inet::DWORD type = context.run.request().transferType;
  if (!target.resume && job.size.value_or(0) < limits::kSmallestResumedTransfer) {
    return triedAgainAfterLoss(context, error, [&] {
      return library.FtpGetFileA(context.connection, job.sourcePath(), target.path, false,
                                 durability, type, 0);
    });
  }
  const inet::DWORD flags = type | inet::FTP_FLAG_RESUME | inet::FTP_FLAG_DISCARD_ON_CANCEL |
                            (target.resume ? inet::FTP_FLAG_RESUME_TARGET : 0);
  const inet::ListedFile listed{job.size.value_or(0), job.modified};
  return triedAgainAfterLoss(
      context, error,
      [&] {
        return library.FtpGetFileResumableA(context.connection, job.sourcePath(), target.path,
                                            false, durability, flags, listed);
      },
      true);
}

// A binary file shorter than the server listed it did not arrive whole, whatever the transfer
// said (ASCII changes line ends, and so the length).
std::string endedShort(JobContext& context, const FileJob& job,
                       std::optional<std::uint64_t> measured) {
  const bool ascii = (context.run.request().transferType & inet::FTP_TRANSFER_TYPE_ASCII) != 0;
  if (ascii || !job.size || !measured || *measured >= *job.size) return {};
  return "It ended at " + std::to_string(*measured) + " of the " + std::to_string(*job.size) +
         " bytes the server listed.";
}

}  // namespace

void downloadFile(JobContext& context, FileJob& job) {
  const std::optional<BatchDownloadTarget> target = downloadTarget(context, job);
  if (!target) return;
  inet::DWORD error = 0;
  if (fetch(context, job, *target, error)) {
    keepServerTime(target->path, job.modified);
    context.run.changedFolder(job.place->target, false);
    const std::optional<std::uint64_t> measured = localSize(target->path);
    if (const std::string shortBy = endedShort(context, job, measured); !shortBy.empty()) {
      context.run.problem(ProblemKind::Failed, job.asSource(), shortBy);
      return;
    }
    context.run.fileDone(measured.value_or(0), context.monitor.bytesKept);
    return;
  }
  if (isCancelled(context)) return;
  context.run.problem(ProblemKind::Failed, job.asSource(), reasonFor(context.run.library(), error),
                      error);
}

}  // namespace transfer
