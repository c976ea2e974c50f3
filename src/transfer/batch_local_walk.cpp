// The walk of a local folder for an upload: its folder made on the server, its entries read
// when the walk reaches it, its files queued.
#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "transfer/batch_names.h"
#include "transfer/batch_workers.h"

namespace transfer {

namespace {

// Inside the chosen folder, or the folder itself.
bool isWithin(const std::string& path, const std::string& root) {
  return path == root || path.starts_with(joinPath(root, ""));
}

// A link is followed only to a file or folder inside the chosen folder: a link to "/" or to
// another part of the disk would upload what the user never chose.
std::string linkProblem(const std::string& path, const std::string& root) {
  std::error_code error;
  const std::string target = std::filesystem::canonical(path, error).string();
  if (error) return "It is a link that leads nowhere.";
  if (!isWithin(target, root)) return "It is a link out of the chosen folder; not followed.";
  return {};
}

void takeLocalFolder(JobContext& context, const FolderJob& job, const std::string& name,
                     const struct stat& info, FolderChildren& children) {
  const std::string path = joinPath(job.source.path, name);
  const BatchSource source{path, true, std::nullopt, info.st_mtime, job.target};
  if (job.depth + 1 >= limits::kDeepestWalkLevel) {
    context.run.skipped(source, kTooDeepReason);
    return;
  }
  const FolderMark mark{{}, localIdentity(info)};
  if (job.ancestry->holds(mark)) {
    context.run.skipped(source, kLoopReason);
    return;
  }
  auto ancestry = std::make_shared<const Ancestry>(Ancestry{mark, job.ancestry});
  children.folders.push_back(FolderJob{source, joinPath(job.target, name), job.depth + 1,
                                       std::move(ancestry), false, job.root});
}

void takeLocalEntry(JobContext& context, const FolderJob& job, const std::string& name,
                    FolderChildren& children) {
  const std::string path = joinPath(job.source.path, name);
  const auto skip = [&](const std::string& why) {
    context.run.skipped(BatchSource{path, false, {}, {}, job.target}, why);
  };
  if (const std::string problem = commandNameProblem(name); !problem.empty()) return skip(problem);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return skip("It vanished before it was read.");
  if (S_ISLNK(info.st_mode)) {
    if (const std::string problem = linkProblem(path, job.root); !problem.empty()) {
      return skip(problem);
    }
    if (::stat(path.c_str(), &info) != 0) return skip("It is a link that leads nowhere.");
  }
  if (S_ISDIR(info.st_mode)) return takeLocalFolder(context, job, name, info, children);
  if (!S_ISREG(info.st_mode)) {
    return skip("It is not a regular file (a device, a pipe or a socket); it can't be put.");
  }
  FileJob file{children.place, name, static_cast<std::uint64_t>(info.st_size), info.st_mtime};
  context.run.fileFound(file.asSource());
  children.files.push_back(std::move(file));
}

// The folder is made on the server; one that is there already is listed, so that its files
// are not replaced unasked.
std::shared_ptr<const RemoteFolderContents> remoteFolderFor(JobContext& context,
                                                            const FolderJob& job) {
  inet::WinInet& library = context.run.library();
  if (library.FtpCreateDirectoryA(context.connection, job.target)) {
    context.run.folderCreated();
    context.run.changedFolder(parentOf(job.target), true);
    auto made = std::make_shared<RemoteFolderContents>();
    made->madeByBatch = true;
    return made;
  }
  const inet::DWORD error = library.GetLastError();
  if (isCancelled(context)) return nullptr;
  const std::string refusal = reasonFor(library, error);
  auto contents = listRemoteContents(context, job.target);
  if (!contents && !isCancelled(context)) {
    context.run.problem(ProblemKind::Failed, job.source,
                        "The folder can't be made on the server. " + refusal, error);
  }
  return contents;
}

}  // namespace

void walkLocalFolder(JobContext& context, const FolderJob& job) {
  auto contents = remoteFolderFor(context, job);
  if (!contents) return;
  BatchWorkers& run = context.run;
  DIR* folder = ::opendir(job.source.path.c_str());
  if (folder == nullptr) {
    run.problem(ProblemKind::Failed, job.source, "The local folder can't be read.");
    return;
  }
  FolderChildren children;
  children.place = std::make_shared<const FolderPlace>(
      FolderPlace{job.source.path, job.target, std::move(contents)});
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    takeLocalEntry(context, job, name, children);
  }
  ::closedir(folder);
  if (!children.files.empty()) run.changedFolder(job.target, true);
  run.queue().addFiles(std::move(children.files));
  run.queue().addFolders(std::move(children.folders));
}

}  // namespace transfer
