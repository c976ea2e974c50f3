// The walk of a server folder for a download: listed when the walk reaches it, its folders
// made locally, its files queued.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/inet/wininet_helpers.h"
#include "transfer/batch_names.h"
#include "transfer/batch_workers.h"

namespace transfer {

namespace {

// A real folder, not a link to one: nothing is written outside the chosen local folder.
std::string madeLocalFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  const int error = errno;
  struct stat info {};
  if (error == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  if (error == EEXIST) return "A file or link of that name is in the local folder.";
  return std::string("The local folder can't be made: ") + std::strerror(error) + ".";
}

using inet::isListedLink;

// A link is entered as a folder where it can be: a folder or a link to one.
bool mayBeFolder(const inet::WIN32_FIND_DATA& entry) {
  return (entry.dwFileAttributes & inet::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A link is followed unless it leads to a folder on the path (as its target names it, or as
// the server's identity of files says), which would loop.
void takeFolderEntry(JobContext& context, const FolderJob& job, const inet::WIN32_FIND_DATA& entry,
                     const std::string& name, FolderChildren& children) {
  const std::string path = joinPath(job.source.path, name);
  const BatchSource source{path, true, std::nullopt, inet::secondsOf(entry.ftLastWriteTime),
                           job.target};
  if (job.depth + 1 >= limits::kDeepestWalkLevel) {
    context.run.skipped(source, kTooDeepReason);
    return;
  }
  FolderMark mark{joinPath(job.ancestry->mark.physicalPath, name), entry.identity};
  if (isListedLink(entry)) {
    mark.physicalPath = entry.linkTarget.empty()
                            ? std::string()
                            : resolvedPath(job.ancestry->mark.physicalPath, entry.linkTarget)
                                  .value_or(std::string());
  }
  if (job.ancestry->holds(mark)) {
    context.run.skipped(source, kLoopReason);
    return;
  }
  auto ancestry = std::make_shared<const Ancestry>(Ancestry{mark, job.ancestry});
  children.folders.push_back(FolderJob{source,
                                       joinPath(job.target, name),
                                       job.depth + 1,
                                       std::move(ancestry),
                                       isListedLink(entry),
                                       {}});
}

void takeEntry(JobContext& context, const FolderJob& job, const inet::WIN32_FIND_DATA& entry,
               FolderChildren& children) {
  const std::string name = inet::nameOf(entry);
  if (const std::string problem = localNameProblem(name); !problem.empty()) {
    context.run.skipped(
        BatchSource{
            joinPath(job.source.path, name), inet::isListedFolder(entry), {}, {}, job.target},
        problem);
    return;
  }
  if (mayBeFolder(entry)) {
    takeFolderEntry(context, job, entry, name, children);
    return;
  }
  FileJob file{children.place, name, inet::sizeOf(entry), inet::secondsOf(entry.ftLastWriteTime)};
  context.run.fileFound(file.asSource());
  children.files.push_back(std::move(file));
}

// A link that can't be entered leads to a file, or nowhere: it is fetched as a file, and the
// server says which.
bool enterFolder(JobContext& context, const FolderJob& job) {
  inet::WinInet& library = context.run.library();
  if (library.FtpSetCurrentDirectoryA(context.connection, job.source.path)) return true;
  const inet::DWORD error = library.GetLastError();
  if (isCancelled(context)) return false;
  if (job.maybeFile && error == inet::ERROR_INTERNET_EXTENDED_ERROR) {
    auto place = std::make_shared<const FolderPlace>(
        FolderPlace{parentOf(job.source.path), parentOf(job.target), nullptr});
    FileJob file{std::move(place), lastPart(job.source.path), std::nullopt, std::nullopt};
    context.run.fileFound(file.asSource());
    context.run.queue().addFiles({std::move(file)});
    return false;
  }
  context.run.problem(ProblemKind::Failed, job.source,
                      "The folder can't be opened on the server. " + reasonFor(library, error),
                      error);
  return false;
}

// The identity the parent's listing gives a chosen folder; 0 when it gives none.
std::uint64_t identityFromParent(JobContext& context, const std::string& path) {
  inet::WinInet& library = context.run.library();
  const std::string parent = parentOf(path);
  if (parent.empty() || !library.FtpSetCurrentDirectoryA(context.connection, parent)) return 0;
  inet::FolderEntries entries(library, context.connection);
  const std::optional<inet::WIN32_FIND_DATA> found = entries.find(
      lastPart(path), [](const inet::WIN32_FIND_DATA& entry) { return entry.identity != 0; });
  return found ? found->identity : 0;
}

// Opens the folder's listing. Where the server gives identities, a chosen folder learns its own
// from its parent first, so that a link below it that leads back to it is seen at once.
// None when the folder can't be entered again.
std::optional<inet::FolderEntries> openListing(JobContext& context, FolderJob& job) {
  inet::WinInet& library = context.run.library();
  std::optional<inet::FolderEntries> entries(std::in_place, library, context.connection);
  const bool needsIdentity = entries->opened() && job.depth == 0 &&
                             entries->entry().identity != 0 && job.ancestry->mark.identity == 0;
  if (!needsIdentity) return entries;
  entries.reset();
  const FolderMark mark{job.ancestry->mark.physicalPath,
                        identityFromParent(context, job.source.path)};
  job.ancestry = std::make_shared<const Ancestry>(Ancestry{mark, nullptr});
  if (!library.FtpSetCurrentDirectoryA(context.connection, job.source.path)) return std::nullopt;
  entries.emplace(library, context.connection);
  return entries;
}

}  // namespace

void walkRemoteFolder(JobContext& context, const FolderJob& chosen) {
  if (!enterFolder(context, chosen)) return;
  BatchWorkers& run = context.run;
  if (const std::string problem = madeLocalFolder(chosen.target); !problem.empty()) {
    run.problem(ProblemKind::Failed, chosen.source, problem);
    return;
  }
  run.changedFolder(parentOf(chosen.target), false);
  FolderJob job = chosen;
  inet::WinInet& library = run.library();
  std::optional<inet::FolderEntries> entries = openListing(context, job);
  inet::DWORD end = entries ? entries->end() : library.GetLastError();
  FolderChildren children;
  children.place =
      std::make_shared<const FolderPlace>(FolderPlace{job.source.path, job.target, nullptr});
  if (entries && entries->opened()) {
    entries->forEach([&](const inet::WIN32_FIND_DATA& entry) {
      takeEntry(context, job, entry, children);
      return true;
    });
    end = entries->end();
    entries->close();
  }
  // What a broken listing brought is still fetched; the folder says what went wrong.
  if (end != inet::ERROR_NO_MORE_FILES && !isCancelled(context)) {
    run.problem(ProblemKind::Failed, job.source,
                "The folder's listing broke off. " + reasonFor(library, end), end);
  }
  if (!children.files.empty()) run.changedFolder(job.target, false);
  run.queue().addFiles(std::move(children.files));
  run.queue().addFolders(std::move(children.folders));
}

}  // namespace transfer
