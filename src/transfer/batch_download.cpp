// One file of a download batch: its conflict settled, fetched with the library's own Get, and
// given the server's time.
#include <fcntl.h>
#include <sys/stat.h>

#include "transfer/batch_names.h"
#include "transfer/batch_run.h"

namespace transfer {

namespace {

bool localNameTaken(const std::string& folder, const std::string& name) {
  struct stat info {};
  return ::lstat(joinPath(folder, name).c_str(), &info) == 0;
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

// Where the file goes, asking first when something is there; nullopt to leave it.
std::optional<std::string> downloadTarget(JobContext& context, FileJob& job, bool& replaces,
                                          bool& resume) {
  const std::string target = job.targetPath();
  struct stat info {};
  replaces = ::lstat(target.c_str(), &info) == 0;
  if (!replaces) return target;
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
      [&](const std::string& name) { return localNameTaken(job.place->target, name); });
  if (isCancelled(context)) return std::nullopt;
  if (resolution.action == Resolution::Action::Skip) {
    context.run.conflictSkipped(job.asSource(), resolution);
    return std::nullopt;
  }
  replaces = resolution.name == job.name;
  resume = resolution.resume;
  return joinPath(job.place->target, resolution.name);
}

}  // namespace

// A file that replaces one is written through to the disk as a single Get's is; a new one, most
// of a batch's small files, goes through the page cache (the library syncs both before the
// rename all the same).
void downloadFile(JobContext& context, FileJob& job) {
  bool replaces = false;
  bool resume = false;
  const std::optional<std::string> target = downloadTarget(context, job, replaces, resume);
  if (!target) return;
  inet::WinInet& library = context.run.library();
  const inet::DWORD durability = replaces ? inet::FILE_FLAG_WRITE_THROUGH : 0;
  const inet::DWORD type = context.run.request().transferType;
  inet::DWORD error = 0;
  // A resumed Get tries again after a drop by itself, going on from where it broke.
  const bool fetched = resume
                           ? library.FtpGetFileResumableA(
                                 context.connection, job.sourcePath(), *target, false, durability,
                                 type | inet::FTP_FLAG_RESUME | inet::FTP_FLAG_RESUME_TARGET,
                                 inet::ListedFile{job.size.value_or(0), job.modified})
                           : triedAgainAfterLoss(context, error, [&] {
                               return library.FtpGetFileA(context.connection, job.sourcePath(),
                                                          *target, false, durability, type, 0);
                             });
  if (!fetched && resume) error = library.GetLastError();
  if (fetched) {
    keepServerTime(*target, job.modified);
    struct stat info {};
    const bool measured = ::stat(target->c_str(), &info) == 0;
    context.run.fileDone(measured ? static_cast<std::uint64_t>(info.st_size) : 0);
    context.run.changedFolder(job.place->target, false);
    return;
  }
  if (isCancelled(context)) return;
  context.run.problem(ProblemKind::Failed, job.asSource(), reasonFor(library, error), error);
}

}  // namespace transfer
