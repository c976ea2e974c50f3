// The walk of a server folder for a download: listed when the walk reaches it, its folders
// made locally, its files queued.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "transfer/batch_names.h"
#include "transfer/batch_run.h"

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

bool isListedLink(const inet::WIN32_FIND_DATA& entry) {
  return (entry.dwFileAttributes & inet::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool isListedFolder(const inet::WIN32_FIND_DATA& entry) {
  return (entry.dwFileAttributes & inet::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint64_t listedSizeOf(const inet::WIN32_FIND_DATA& entry) {
  return (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

// A link is followed unless it leads to a folder on the path (as its target names it, or as
// the server's identity of files says), which would loop.
void takeFolderEntry(JobContext& context, const FolderJob& job, const inet::WIN32_FIND_DATA& entry,
                     const std::string& name, FolderChildren& children) {
  const std::string path = joinPath(job.source.path, name);
  const BatchSource source{path, true, std::nullopt, secondsOf(entry.ftLastWriteTime), job.target};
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
  const std::string name = entry.fullName.empty() ? std::string(entry.cFileName) : entry.fullName;
  if (const std::string problem = localNameProblem(name); !problem.empty()) {
    const bool folder = isListedFolder(entry) && !isListedLink(entry);
    context.run.skipped(BatchSource{joinPath(job.source.path, name), folder, {}, {}, job.target},
                        problem);
    return;
  }
  if (isListedFolder(entry)) {
    takeFolderEntry(context, job, entry, name, children);
    return;
  }
  FileJob file{children.place, name, listedSizeOf(entry), secondsOf(entry.ftLastWriteTime)};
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
  inet::WIN32_FIND_DATA entry;
  const inet::HINTERNET find = library.FtpFindFirstFileA(context.connection, "*.*", &entry, 0, 0);
  if (find == 0) return 0;
  const std::string name = lastPart(path);
  std::uint64_t identity = 0;
  do {
    if (entry.fullName == name) identity = entry.identity;
    entry = inet::WIN32_FIND_DATA{};
  } while (identity == 0 && library.InternetFindNextFileA(find, &entry));
  library.InternetCloseHandle(find);
  return identity;
}

// Opens the folder's listing. Where the server gives identities, a chosen folder learns its own
// from its parent first, so that a link below it that leads back to it is seen at once.
inet::HINTERNET openListing(JobContext& context, FolderJob& job, inet::WIN32_FIND_DATA& entry) {
  inet::WinInet& library = context.run.library();
  inet::HINTERNET find = library.FtpFindFirstFileA(context.connection, "*.*", &entry, 0, 0);
  const bool needsIdentity =
      find != 0 && job.depth == 0 && entry.identity != 0 && job.ancestry->mark.identity == 0;
  if (!needsIdentity) return find;
  library.InternetCloseHandle(find);
  const FolderMark mark{job.ancestry->mark.physicalPath,
                        identityFromParent(context, job.source.path)};
  job.ancestry = std::make_shared<const Ancestry>(Ancestry{mark, nullptr});
  entry = inet::WIN32_FIND_DATA{};
  if (!library.FtpSetCurrentDirectoryA(context.connection, job.source.path)) return 0;
  return library.FtpFindFirstFileA(context.connection, "*.*", &entry, 0, 0);
}

}  // namespace

void walkRemoteFolder(JobContext& context, const FolderJob& chosen) {
  if (!enterFolder(context, chosen)) return;
  BatchRun& run = context.run;
  if (const std::string problem = madeLocalFolder(chosen.target); !problem.empty()) {
    run.problem(ProblemKind::Failed, chosen.source, problem);
    return;
  }
  run.changedFolder(parentOf(chosen.target), false);
  FolderJob job = chosen;
  inet::WinInet& library = run.library();
  inet::WIN32_FIND_DATA entry;
  const inet::HINTERNET find = openListing(context, job, entry);
  inet::DWORD end = find == 0 ? library.GetLastError() : inet::ERROR_NO_MORE_FILES;
  FolderChildren children;
  children.place =
      std::make_shared<const FolderPlace>(FolderPlace{job.source.path, job.target, nullptr});
  if (find != 0) {
    do {
      takeEntry(context, job, entry, children);
      entry = inet::WIN32_FIND_DATA{};
    } while (library.InternetFindNextFileA(find, &entry));
    end = library.GetLastError();
    library.InternetCloseHandle(find);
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
