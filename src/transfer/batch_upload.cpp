// One file of an upload batch: its conflict settled from the target folder's listing, and put
// with the library's own Put.
#include <sys/stat.h>

#include "transfer/batch_names.h"
#include "transfer/batch_workers.h"

namespace transfer {

namespace {

// The folder the user chose as the target is listed once, by the first file that needs it.
std::shared_ptr<const RemoteFolderContents> contentsFor(JobContext& context, const FileJob& job) {
  if (job.place->targetContents) return job.place->targetContents;
  return chosenFolderContents(context, job.place->target);
}

struct BatchUploadTarget {
  std::string path;
  bool isNew = false;   // no file of that name: it may go straight to its name
  bool resume = false;  // the file there is taken for its start
};

// The target folder listed again, for a size that may have changed while the question was open.
std::optional<std::uint64_t> serverSizeNow(JobContext& context, const FileJob& job) {
  const auto now = listRemoteContents(context, job.place->target);
  if (!now) return std::nullopt;
  const auto found = now->entries.find(job.name);
  if (found == now->entries.end() || found->second.isFolder) return std::nullopt;
  return found->second.size;
}

std::optional<BatchUploadTarget> batchUploadTarget(JobContext& context, const FileJob& job,
                                                   const RemoteFolderContents& contents) {
  const auto existing = contents.entries.find(job.name);
  if (existing == contents.entries.end()) return BatchUploadTarget{job.targetPath(), true};
  if (existing->second.isFolder) {
    context.run.problem(ProblemKind::Failed, job.asSource(),
                        "A folder of that name is in the server folder.");
    return std::nullopt;
  }
  const ConflictQuestion question{
      Direction::Upload, job.sourcePath(),      job.targetPath(),         job.size,
      job.modified,      existing->second.size, existing->second.modified};
  const Resolution resolution = resolveConflict(
      context, question, job.name,
      [&](const std::string& name) { return contents.entries.count(name) != 0; },
      [&] { return serverSizeNow(context, job); });
  if (isCancelled(context)) return std::nullopt;
  if (resolution.action == Resolution::Action::Skip) {
    context.run.conflictSkipped(job.asSource(), resolution);
    return std::nullopt;
  }
  return BatchUploadTarget{joinPath(job.place->target, resolution.name),
                           resolution.name != job.name, resolution.resume};
}

}  // namespace

// A file the listing shows is new goes straight to its name (a broken upload of it is deleted
// by the library); one that replaces a file goes through a temporary name and a rename. A drop
// is tried again by the library, going on from where it broke.
void uploadFile(JobContext& context, FileJob& job) {
  const auto contents = contentsFor(context, job);
  if (!contents) {
    if (isCancelled(context)) return;
    context.run.problem(ProblemKind::Failed, job.asSource(),
                        "The server folder can't be listed to see what it holds.");
    return;
  }
  const std::optional<BatchUploadTarget> target = batchUploadTarget(context, job, *contents);
  if (!target) return;
  inet::WinInet& library = context.run.library();
  const inet::DWORD flags = context.run.request().transferType | inet::FTP_FLAG_RESUME |
                            (target->isNew ? inet::FTP_FLAG_TARGET_IS_NEW : 0) |
                            (target->resume ? inet::FTP_FLAG_RESUME_TARGET : 0);
  inet::DWORD error = 0;
  const bool sent = triedAgainAfterLoss(
      context, error,
      [&] {
        return library.FtpPutFileA(context.connection, job.sourcePath(), target->path, flags, 0);
      },
      true);
  if (sent) {
    context.run.fileDone(job.size.value_or(0), context.monitor.bytesKept);
    context.run.changedFolder(job.place->target, true);
    return;
  }
  if (isCancelled(context)) return;
  context.run.problem(ProblemKind::Failed, job.asSource(), reasonFor(library, error), error);
}

}  // namespace transfer
