// The inside of one running batch: the work queue the walk fills while the workers empty it,
// the counts the progress reads, and what the summary gathers.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "transfer/batch_engine.h"

namespace transfer {

// What identifies a folder on the path from the chosen one down: a server's path with links
// taken at their word, a server's "unique" fact, or a local device and inode.
struct FolderMark {
  std::string physicalPath;    // empty when unknown
  std::uint64_t identity = 0;  // 0 when unknown
};

// The chain of folders above a folder job, shared by all its children.
struct Ancestry {
  FolderMark mark;
  std::shared_ptr<const Ancestry> parent;
  bool holds(const FolderMark& other) const;
};

// What the target folder on the server already holds, from its listing: name -> size, time.
struct RemoteEntry {
  std::uint64_t size = 0;
  std::optional<std::int64_t> modified;
  bool isFolder = false;
};
struct RemoteFolderContents {
  std::map<std::string, RemoteEntry> entries;
  bool madeByBatch = false;  // empty for sure: a file can go straight to its name
};

struct FolderJob {
  BatchSource source;                        // path and listed facts; targetFolder: where it goes
  std::string target;                        // the folder it becomes on the other side
  int depth = 0;                             // 0: chosen by the user
  std::shared_ptr<const Ancestry> ancestry;  // this folder included
  bool maybeFile = false;                    // a server link: a file when it can't be entered
  std::string root;                          // local: the chosen folder, with links resolved
};

// A folder's two sides, shared by its files' jobs.
struct FolderPlace {
  std::string source;
  std::string target;
  // Upload: what the server folder held (null: to be listed when the first file needs it).
  std::shared_ptr<const RemoteFolderContents> targetContents;
};

struct FileJob {
  std::shared_ptr<const FolderPlace> place;
  std::string name;  // the same on both sides
  std::optional<std::uint64_t> size;
  std::optional<std::int64_t> modified;

  std::string sourcePath() const;
  std::string targetPath() const;
  BatchSource asSource() const;  // as a retry names it
};

// What a walk found in one folder, queued together once the folder is read.
struct FolderChildren {
  std::shared_ptr<const FolderPlace> place;
  std::vector<FileJob> files;
  std::vector<FolderJob> folders;
};

// The queue: files first, so that folders are listed only when the workers run short of files
// and memory holds about one folder's files rather than the whole tree.
class WorkQueue {
 public:
  explicit WorkQueue(std::size_t lowWater) : lowWater_(lowWater) {}
  void addFiles(std::vector<FileJob> files);
  void addFolders(std::vector<FolderJob> folders);  // the first is taken first
  // Waits for work; false when there is none left or the batch was cancelled.
  struct Next {
    std::optional<FileJob> file;
    std::optional<FolderJob> folder;
  };
  bool next(Next& job);
  void finishedOne(const Next& job);  // after each job that next() gave
  void cancel();
  bool cancelled() const { return cancelled_; }
  // No folder waits to be listed or is being listed: every file is known.
  bool walkFinished() const { return walkFinished_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FileJob> files_;
  std::vector<FolderJob> folders_;  // a stack: depth first keeps few folders waiting
  int inHand_ = 0;                  // jobs given out and not finished
  int foldersInHand_ = 0;
  std::size_t lowWater_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> walkFinished_{true};
};

class BatchEngine;
class BatchWorkers;

// What a job runs with: the batch, and the worker's own connection and monitor.
struct JobContext {
  BatchWorkers& run;
  inet::HINTERNET connection;
  inet::CallMonitor& monitor;
};

// One job each (batch_remote_walk.cpp, batch_local_walk.cpp, batch_download.cpp,
// batch_upload.cpp).
void walkRemoteFolder(JobContext& context, const FolderJob& job);
void walkLocalFolder(JobContext& context, const FolderJob& job);
void downloadFile(JobContext& context, FileJob& job);
void uploadFile(JobContext& context, FileJob& job);
// What the server folder `folder` holds, listed on the worker's connection; null when it can't
// be listed whole.
std::shared_ptr<const RemoteFolderContents> listRemoteContents(JobContext& context,
                                                               const std::string& folder);

// The same for a folder the user chose files from or into: listed once per batch.
std::shared_ptr<const RemoteFolderContents> chosenFolderContents(JobContext& context,
                                                                 const std::string& folder);

// Shared by the jobs (batch_jobs.cpp).
std::uint64_t localIdentity(const struct stat& info);  // device and inode in one number
bool isCancelled(const JobContext& context);
// The error in a sentence, with the server's reply where it gave one.
std::string reasonFor(inet::WinInet& library, inet::DWORD error);
// Runs `transfer` until it succeeds, at most three times while the connection is what failed
// (inet::isWorthAnotherAttempt, with the server's reply);
// `error` is the last failure's. `retriesItsDrops`: a transfer that broke off midway was tried
// again already, by the library, and is not tried once more.
bool triedAgainAfterLoss(JobContext& context, inet::DWORD& error,
                         const std::function<bool()>& transfer, bool retriesItsDrops = false);

// What to do about a target that exists.
struct Resolution {
  enum class Action { Transfer, Skip } action = Action::Transfer;
  std::string name;     // the target's name, numbered when renamed
  std::string why;      // for a skip
  bool chosen = false;  // a skip the user's answer asked for, which is no fault
  bool resume = false;  // the target's bytes are the start of the file
};
// `taken` says whether a name is in use in the target folder; `targetSizeNow` measures the
// target again after the answer (none: unknown, left to the library).
Resolution resolveConflict(JobContext& context, const ConflictQuestion& question,
                           const std::string& name,
                           const std::function<bool(const std::string&)>& taken,
                           const std::function<std::optional<std::uint64_t>()>& targetSizeNow);

// One batch from start to end. Workers are threads with a connection each; the first uses the
// session's own connection.
class BatchWorkers {
 public:
  BatchWorkers(inet::WinInet& library, BatchRequest request, ConnectionFacts facts,
               BatchSettings settings, BatchEngine& owner);
  ~BatchWorkers();  // cancels and joins

  void start();
  void cancel();
  BatchProgress progress() const;
  BatchSummary takeSummary();
  bool ended() const { return workersLeft_ == 0; }

  // For the jobs (batch_remote_walk.cpp, batch_local_walk.cpp, batch_download.cpp,
  // batch_upload.cpp).
  const BatchRequest& request() const { return request_; }
  inet::WinInet& library() { return library_; }
  inet::RetryClock& retryClock() const;
  WorkQueue& queue() { return queue_; }
  void fileFound(const BatchSource& source);
  // `kept`: of the bytes, those a resumed transfer found there before it (the monitor's
  // bytesKept).
  void fileDone(std::uint64_t bytes, std::int64_t kept);
  // `source.targetFolder` names where it was bound for, so that a retry takes it there.
  void problem(ProblemKind kind, const BatchSource& source, const std::string& reason,
               inet::DWORD error = 0);
  // A conflict's answer left the file where it is.
  void conflictSkipped(const BatchSource& source, const Resolution& resolution);
  // Left out by the walk (a name no command or file can carry, a link, a device...).
  void skipped(const BatchSource& source, const std::string& reason);
  void folderCreated();
  void changedFolder(const std::string& folder, bool remote);
  // The user's answer to a conflict (Skip after a cancel).
  ConflictAnswer ask(const ConflictQuestion& question);
  // The contents of a server folder the batch uploads into: remembered once known.
  std::shared_ptr<const RemoteFolderContents> knownContents(const std::string& folder);
  void rememberContents(const std::string& folder,
                        std::shared_ptr<const RemoteFolderContents> contents);
  std::mutex& listingMutex() { return listingMutex_; }

 private:
  struct Worker;
  void work(Worker& worker);
  bool connectWorker(Worker& worker);
  void runJob(Worker& worker, WorkQueue::Next& job);
  void restoreSessionFolder();
  void seedQueue();
  void workerEnded();
  double rate(std::int64_t bytesMoved) const;

  inet::WinInet& library_;
  BatchRequest request_;
  ConnectionFacts facts_;
  BatchSettings settings_;
  BatchEngine& owner_;
  WorkQueue queue_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<int> workersLeft_{0};
  std::atomic<int> connected_{0};
  std::atomic<bool> everConnected_{false};
  std::atomic<std::int64_t> filesDone_{0};
  std::atomic<std::int64_t> filesKnown_{0};
  std::atomic<std::int64_t> bytesFinished_{0};
  std::atomic<std::int64_t> bytesKnown_{0};
  std::atomic<std::int64_t> bytesKeptFinished_{0};  // of bytesFinished_, kept from before
  std::atomic<bool> sizesComplete_{true};
  std::chrono::steady_clock::time_point started_;
  mutable std::mutex summaryMutex_;
  BatchSummary summary_;
  std::set<std::string> changedRemote_;
  std::set<std::string> changedLocal_;
  std::mutex askMutex_;  // one question at a time
  std::optional<ConflictAnswer> answerForTheRest_;
  // A question on its way to the window's thread, and its answer.
  struct Pending {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<ConflictAnswer> answer;
    bool woken = false;  // the batch was cancelled: no answer is awaited any more
    void wake() {
      {
        std::lock_guard lock(mutex);
        woken = true;
      }
      answered.notify_all();
    }
  };
  std::mutex pendingMutex_;
  std::shared_ptr<Pending> pending_;
  std::mutex contentsMutex_;
  std::map<std::string, std::shared_ptr<const RemoteFolderContents>> contents_;
  std::mutex listingMutex_;  // one listing of a target folder at a time
  mutable std::mutex rateMutex_;
  mutable std::deque<std::pair<double, std::int64_t>> rateSamples_;
};

}  // namespace transfer
