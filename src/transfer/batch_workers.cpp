// A running batch: its workers, each on a connection of its own, and the queue between them.
#include "transfer/batch_workers.h"

#include <sys/stat.h>

#include <QMetaObject>
#include <algorithm>
#include <filesystem>

#include "platform/inet/retry.h"
#include "transfer/batch_names.h"

namespace transfer {

namespace {

int connectionsWithin(const BatchSettings& settings) {
  return std::clamp(settings.connections, BatchSettings::kMinConnections,
                    BatchSettings::kMaxConnections);
}

// A local file chosen alone: its size for the progress, its time for "overwrite if newer".
BatchSource withLocalFacts(BatchSource source) {
  struct stat info {};
  // A file that can't be measured stays in the batch as it came. Facts the source already carries
  // win over the disk's.
  if (::stat(source.path.c_str(), &info) != 0) return source;
  if (!source.size) source.size = static_cast<std::uint64_t>(info.st_size);
  if (!source.modified) source.modified = info.st_mtime;
  return source;
}

}  // namespace

// `current` is the path of the job in hand, empty between jobs. The worker writes it and
// progress() reads it from another thread, both under currentMutex.
struct BatchWorkers::Worker {
  int index = 0;
  inet::HINTERNET connection = 0;
  inet::CallMonitor monitor;
  std::thread thread;
  mutable std::mutex currentMutex;
  std::string current;
};

BatchWorkers::BatchWorkers(inet::WinInet& library, BatchRequest request, ConnectionFacts facts,
                           BatchSettings settings, BatchEngine& owner)
    : library_(library),
      request_(std::move(request)),
      facts_(std::move(facts)),
      settings_(settings),
      owner_(owner),
      queue_(static_cast<std::size_t>(connectionsWithin(settings)) * 4) {
  // start() counts and creates workers by this number, so it has to be the clamped one the queue's
  // low-water mark was taken from: 3 connections, if within the limits, give a mark of 12.
  settings_.connections = connectionsWithin(settings);
}

// The threads use the members through `this`, so they are joined before any member goes;
// cancelling first keeps the join from waiting for the whole batch.
BatchWorkers::~BatchWorkers() {
  cancel();
  for (auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

// The queue is filled and workersLeft_ set before a thread exists: a worker finding no work would
// end at once, and its decrement must start from the full count. The Worker objects are also made
// first, so workers_ doesn't change while threads run.
void BatchWorkers::start() {
  started_ = std::chrono::steady_clock::now();
  seedQueue();
  workersLeft_ = settings_.connections;
  for (int i = 0; i < settings_.connections; ++i) {
    auto worker = std::make_unique<Worker>();
    worker->index = i;
    workers_.push_back(std::move(worker));
  }
  for (auto& worker : workers_) {
    worker->thread = std::thread([this, w = worker.get()] { work(*w); });
  }
}

inet::RetryClock& BatchWorkers::retryClock() const {
  return settings_.retryClock != nullptr ? *settings_.retryClock : inet::realRetryClock();
}

// Reaches a worker wherever it is: taking its next job, inside a library call that watches its
// monitor, or waiting for the user's answer to a conflict.
void BatchWorkers::cancel() {
  queue_.cancel();
  for (auto& worker : workers_) worker->monitor.cancelled = true;
  std::lock_guard lock(pendingMutex_);
  if (pending_) pending_->wake();
}

// The user's folders and files; a name that can't be taken is listed at once.
void BatchWorkers::seedQueue() {
  std::vector<FileJob> files;
  std::vector<FolderJob> folders;
  const bool download = request_.direction == Direction::Download;
  for (const BatchSource& chosen : request_.sources) {
    const BatchSource source = download || chosen.isFolder ? chosen : withLocalFacts(chosen);
    const std::string name = lastPart(source.path);
    const std::string problemText = download ? localNameProblem(name) : commandNameProblem(name);
    if (!problemText.empty()) {
      skipped(source, problemText);
      continue;
    }
    // A source from a retry carries its own target, so a file that failed deep in a tree goes back
    // to its subfolder and not to the batch's top folder.
    const std::string& folder =
        source.targetFolder.empty() ? request_.targetFolder : source.targetFolder;
    if (!source.isFolder) {
      fileFound(source);
      auto place = std::make_shared<const FolderPlace>(
          FolderPlace{parentOf(source.path), folder, knownContents(folder)});
      files.push_back(FileJob{std::move(place), name, source.size, source.modified});
      continue;
    }
    // A mark that can't be found out keeps its "unknown" value, and the folder is queued all the
    // same.
    FolderMark mark;
    if (download) {
      mark.physicalPath = resolvedPath("/", source.path).value_or(std::string());
    } else if (struct stat info{}; ::stat(source.path.c_str(), &info) == 0) {
      mark.identity = localIdentity(info);
    }
    auto ancestry = std::make_shared<const Ancestry>(Ancestry{mark, nullptr});
    // With an error code canonical() doesn't throw; on failure it returns an empty path, and so
    // `root` is empty.
    std::error_code ignored;
    const std::string root =
        download ? std::string() : std::filesystem::canonical(source.path, ignored).string();
    folders.push_back(
        FolderJob{source, joinPath(folder, name), 0, std::move(ancestry), false, root});
  }
  queue_.addFiles(std::move(files));
  queue_.addFolders(std::move(folders));
}

// The first worker borrows the session's connection when there is one; the others open their own.
// Both ways out call workerEnded(), or the batch would never count as ended.
void BatchWorkers::work(Worker& worker) {
  library_.SetCallMonitor(&worker.monitor);
  if (worker.index == 0 && facts_.hConnect != 0) {
    worker.connection = facts_.hConnect;
  } else if (!connectWorker(worker)) {
    library_.SetCallMonitor(nullptr);
    workerEnded();
    return;
  }
  ++connected_;
  everConnected_ = true;
  WorkQueue::Next job;
  while (queue_.next(job)) {
    runJob(worker, job);
    queue_.finishedOne(job);
  }
  --connected_;
  // Detached before the clean-up, so the calls below don't run under a monitor that may be flagged
  // as cancelled.
  library_.SetCallMonitor(nullptr);
  if (worker.connection == facts_.hConnect) {
    restoreSessionFolder();
  } else {
    library_.InternetCloseHandle(worker.connection);
  }
  // Comes last, since the batch may be announced as ended here: by then the session's connection
  // is back in its folder.
  workerEnded();
}

// A server that refuses another connection (421, a refused log-in, no answer) leaves the
// batch with the connections it took: this worker simply ends, and nobody is told.
bool BatchWorkers::connectWorker(Worker& worker) {
  worker.connection = facts_.connection.connect(library_, facts_.hOpen);
  return worker.connection != 0;
}

void BatchWorkers::runJob(Worker& worker, WorkQueue::Next& job) {
  JobContext context{*this, worker.connection, worker.monitor};
  const std::string path = job.file ? job.file->sourcePath() : job.folder->source.path;
  {
    std::lock_guard lock(worker.currentMutex);
    worker.current = path;
  }
  worker.monitor.bytesDone = 0;
  const bool download = request_.direction == Direction::Download;
  if (job.file) {
    download ? downloadFile(context, *job.file) : uploadFile(context, *job.file);
  } else {
    download ? walkRemoteFolder(context, *job.folder) : walkLocalFolder(context, *job.folder);
  }
  // With an empty path progress() passes this worker over, so its monitor's bytes aren't added to
  // those fileDone() has already booked.
  std::lock_guard lock(worker.currentMutex);
  worker.current.clear();
}

// The window's idea of the session's folder holds again: the next Get or Put names it.
void BatchWorkers::restoreSessionFolder() {
  if (!facts_.remoteFolder.empty()) {
    library_.FtpSetCurrentDirectoryA(facts_.hConnect, facts_.remoteFolder);
  }
}

// The atomic decrement lets just one worker, the last, go past this line. If no connection was
// ever made and nobody cancelled, the chosen sources are listed as failed, which puts them into
// the retry request.
void BatchWorkers::workerEnded() {
  if (--workersLeft_ != 0) return;
  if (!everConnected_ && !queue_.cancelled()) {
    for (const BatchSource& source : request_.sources) {
      problem(ProblemKind::Failed, source, "The server took no connection for the batch.",
              inet::ERROR_INTERNET_CANNOT_CONNECT);
    }
  }
  // Queued to the owner's thread and not called here: the destructor joins this thread, which a
  // thread can't do to itself.
  QMetaObject::invokeMethod(
      &owner_, [owner = &owner_] { owner->onRunEnded(); }, Qt::QueuedConnection);
}

// A single file of unknown size clears sizesComplete_, and the byte total is then no longer given
// as complete.
void BatchWorkers::fileFound(const BatchSource& source) {
  ++filesKnown_;
  if (source.size) {
    bytesKnown_ += static_cast<std::int64_t>(*source.size);
  } else {
    sizesComplete_ = false;
  }
}

// `bytes` is the file's whole size, `kept` the part that was there before. A 100 MB file resumed
// at 60 MB adds 100 to the bytes done, while the rate sees 40.
void BatchWorkers::fileDone(std::uint64_t bytes, std::int64_t kept) {
  bytesFinished_ += static_cast<std::int64_t>(bytes);
  bytesKeptFinished_ += kept;
  ++filesDone_;
  std::lock_guard lock(summaryMutex_);
  ++summary_.filesTransferred;
}

void BatchWorkers::problem(ProblemKind kind, const BatchSource& source, const std::string& reason,
                           inet::DWORD error) {
  // A failed or skipped file counts as done too, so that filesDone_ can reach filesKnown_; folders
  // are in neither count.
  if (!source.isFolder) ++filesDone_;
  std::lock_guard lock(summaryMutex_);
  summary_.problems.push_back(BatchProblem{kind, source.path, reason, error, source});
}

// A file left where it is is not sent: its bytes leave the total.
void BatchWorkers::conflictSkipped(const BatchSource& source, const Resolution& resolution) {
  if (!source.isFolder) ++filesDone_;
  // Undoes what fileFound() added: with 100 MB known, skipping a 30 MB file leaves 70. A file
  // without a size had added nothing.
  if (!source.isFolder && source.size) bytesKnown_ -= static_cast<std::int64_t>(*source.size);
  std::lock_guard lock(summaryMutex_);
  summary_.problems.push_back(BatchProblem{ProblemKind::Skipped, source.path, resolution.why, 0,
                                           source, resolution.chosen});
}

void BatchWorkers::skipped(const BatchSource& source, const std::string& reason) {
  // Counted as found first, because problem() counts it as done.
  if (!source.isFolder) fileFound(source);
  problem(ProblemKind::Skipped, source, reason);
}

void BatchWorkers::folderCreated() {
  std::lock_guard lock(summaryMutex_);
  ++summary_.foldersCreated;
}

void BatchWorkers::changedFolder(const std::string& folder, bool remote) {
  std::lock_guard lock(summaryMutex_);
  (remote ? changedRemote_ : changedLocal_).insert(folder);
}

// Null when the folder isn't remembered. The caller shares ownership, so its copy outlives the
// lock and a later replacement.
std::shared_ptr<const RemoteFolderContents> BatchWorkers::knownContents(const std::string& folder) {
  std::lock_guard lock(contentsMutex_);
  const auto found = contents_.find(folder);
  return found == contents_.end() ? nullptr : found->second;
}

void BatchWorkers::rememberContents(const std::string& folder,
                                    std::shared_ptr<const RemoteFolderContents> contents) {
  std::lock_guard lock(contentsMutex_);
  contents_[folder] = std::move(contents);
}

// The counters are read one by one while the workers go on, so the figures may be moments apart.
BatchProgress BatchWorkers::progress() const {
  BatchProgress progress;
  progress.filesDone = filesDone_;
  progress.filesKnown = filesKnown_;
  progress.walkFinished = queue_.walkFinished();
  progress.bytesKnown = bytesKnown_;
  progress.bytesComplete = sizesComplete_ && progress.walkFinished;
  progress.connections = connected_;
  progress.bytesDone = bytesFinished_;
  // What resumed transfers found kept is done, but was not moved by this batch: the rate
  // leaves it out.
  std::int64_t kept = bytesKeptFinished_;
  for (const auto& worker : workers_) {
    std::lock_guard lock(worker->currentMutex);
    if (worker->current.empty()) continue;
    progress.currentFiles.push_back(worker->current);
    progress.bytesDone += worker->monitor.bytesDone;
    kept += worker->monitor.bytesKept;
    progress.retry = std::max(progress.retry, static_cast<int>(worker->monitor.retry));
  }
  // Done and kept bytes are read at different moments; the floor keeps a brief mismatch from
  // giving a negative rate.
  progress.bytesPerSecond = rate(std::max<std::int64_t>(0, progress.bytesDone - kept));
  return progress;
}

// Over the last five seconds or so, so that the rate follows a change of pace.
double BatchWorkers::rate(std::int64_t bytesMoved) const {
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  std::lock_guard lock(rateMutex_);
  rateSamples_.emplace_back(now, bytesMoved);
  // Two samples stay however old, so after a long pause there is still an earlier one to measure
  // from. With 10 MB at 1 s and 60 MB at 6 s, the rate is 50 MB over 5 s, or 10 MB/s.
  while (rateSamples_.size() > 2 && now - rateSamples_.front().first > 5) {
    rateSamples_.pop_front();
  }
  const auto [then, bytesThen] = rateSamples_.front();
  // Too short a span, or the new sample alone, would divide by almost nothing or zero. The average
  // since the start is used, over half a second at least: 1 MB after 0.1 s gives 2 MB/s, not 10.
  if (now - then < 0.5) return static_cast<double>(bytesMoved) / std::max(now, 0.5);
  return static_cast<double>(bytesMoved - bytesThen) / (now - then);
}

// To be called once, after the workers have ended: the summary is moved out at the end, and what a
// worker added later would be lost.
BatchSummary BatchWorkers::takeSummary() {
  std::lock_guard lock(summaryMutex_);
  summary_.cancelled = queue_.cancelled();
  summary_.changedRemoteFolders.assign(changedRemote_.begin(), changedRemote_.end());
  summary_.changedLocalFolders.assign(changedLocal_.begin(), changedLocal_.end());
  summary_.retryRequest =
      BatchRequest{request_.direction, {}, request_.targetFolder, request_.transferType};
  for (const BatchProblem& item : summary_.problems) {
    // Skipped items stay out of the retry; without a failed one its sources are empty, and
    // offersRetry() says no.
    if (item.kind == ProblemKind::Failed) summary_.retryRequest.sources.push_back(item.retry);
  }
  return std::move(summary_);
}

}  // namespace transfer
