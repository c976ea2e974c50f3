// A batch: many files and whole folders moved in one go over up to ten connections, with one
// progress, one conflict question at a time and one summary at the end.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/inet/wininet.h"
#include "session/server_connection.h"

namespace inet {
class RetryClock;
}

namespace transfer {

enum class Direction { Download, Upload };

// One thing the user picked. For a download `path` is a server path in full, byte for byte as
// the server listed it; for an upload it is a local path. Size and time are those the listing
// showed, when known; they count towards the total before the file is reached.
struct BatchSource {
  std::string path;
  bool isFolder = false;
  std::optional<std::uint64_t> size;
  std::optional<std::int64_t> modified;  // seconds since 1970
  // Where it goes: empty for the request's target folder. "Try those again" names each failed
  // file's own folder here, deep in the tree as it was.
  std::string targetFolder;
};

struct BatchRequest {
  Direction direction = Direction::Download;
  std::vector<BatchSource> sources;
  // A local folder for a download, a server folder in full for an upload.
  std::string targetFolder;
  inet::DWORD transferType = inet::FTP_TRANSFER_TYPE_BINARY;
};

struct BatchSettings {
  static constexpr int kMinConnections = 1;
  static constexpr int kMaxConnections = 10;
  static constexpr int kDefaultConnections = 4;
  int connections = kDefaultConnections;  // kept within 1-10
  // Where the waits before a dropped file is tried again pass; null: real time.
  inet::RetryClock* retryClock = nullptr;
};

// What the batch needs to open connections beside the session's own, as the session opened
// it: the trust the user gave lives on hOpen, so a new connection asks nothing again.
struct ConnectionFacts {
  inet::HINTERNET hOpen = 0;
  // The session's own connection: the batch's first worker uses it (the window leaves it alone
  // while the batch runs), and sends it back to `remoteFolder` at the end.
  inet::HINTERNET hConnect = 0;
  session::ServerConnection connection;  // what each further connection logs in with
  std::string remoteFolder;              // the folder the session's connection is in, in full
};

// What the window's timer reads; every count is what is known so far.
struct BatchProgress {
  std::int64_t filesDone = 0;             // transferred, failed or skipped
  std::int64_t filesKnown = 0;            // found by the walk so far
  bool walkFinished = false;              // filesKnown is the whole batch
  std::int64_t bytesDone = 0;             // files done and the parts of files in flight
  std::int64_t bytesKnown = 0;            // listed sizes of the files found so far
  bool bytesComplete = false;             // every file found had a size
  double bytesPerSecond = 0;              // over the last few seconds
  int connections = 0;                    // connections at work now
  std::vector<std::string> currentFiles;  // the source paths in flight
  int retry = 0;  // a dropped file waits before its retry-th attempt (1 to 3); 0 while none does
};

// Resume: a target shorter than the source is taken for its start, and the rest follows.
enum class ConflictChoice { Overwrite, OverwriteIfNewer, Skip, Rename, Resume };

// The target of a file exists. Sizes and times are those known (a time of the target on the
// server comes from its folder's listing).
struct ConflictQuestion {
  Direction direction = Direction::Download;
  std::string source;
  std::string target;  // local path, or server path in full
  std::optional<std::uint64_t> sourceSize;
  std::optional<std::int64_t> sourceModified;
  std::optional<std::uint64_t> targetSize;
  std::optional<std::int64_t> targetModified;
};

struct ConflictAnswer {
  ConflictChoice choice = ConflictChoice::Skip;
  bool sameForTheRest = false;  // answers every later conflict of this batch
};

// Called on the window's thread, one question at a time; the worker that asked waits for the
// answer (a cancel ends the wait, and the file is left alone). None set: Skip.
using ConflictAsker = std::function<ConflictAnswer(const ConflictQuestion&)>;

enum class ProblemKind { Failed, Skipped };

// A file or folder that was not transferred, with the reason in a sentence.
struct BatchProblem {
  ProblemKind kind = ProblemKind::Failed;
  std::string path;  // the source, byte for byte
  std::string reason;
  inet::DWORD error = 0;  // the library's error, 0 for a skip
  BatchSource retry;      // what "try those again" sends for it
  // A skip that the user's answer to a conflict asked for: no fault, so the summary leaves it
  // out.
  bool chosen = false;
};

struct BatchSummary {
  bool cancelled = false;
  std::int64_t filesTransferred = 0;
  std::int64_t foldersCreated = 0;
  std::vector<BatchProblem> problems;
  // Folders to be shown afresh: server folders in full (each once) that received files or
  // folders, and local folders likewise.
  std::vector<std::string> changedRemoteFolders;
  std::vector<std::string> changedLocalFolders;
  // The failed items (not the skipped ones) as a new request, each to the folder it was bound
  // for; no sources when nothing failed.
  BatchRequest retryRequest;
};

class BatchWorkers;

// Runs one request at a time. Lives on the window's thread: start() returns at once, the
// transfers run on worker threads, and finished() arrives on the window's thread. `library` is
// the FTP library itself (not the window's progress::WorkerWinInet, which waits in a dialog).
class BatchEngine : public QObject {
  Q_OBJECT

 public:
  explicit BatchEngine(inet::WinInet& library, QObject* parent = nullptr);
  ~BatchEngine() override;  // cancels a running batch and waits for it (within about a second)

  void setConflictAsker(ConflictAsker asker);
  // Starts the request; false (nothing started) while another runs or without sources.
  bool start(BatchRequest request, ConnectionFacts facts, BatchSettings settings = {});
  // Stops within about a second: the file in flight is left as a cancelled Get or Put leaves
  // it, files done stay done. Returns at once; finished() follows.
  void cancel();
  bool running() const;
  // Safe from any thread, cheap enough for a timer a few times a second.
  BatchProgress progress() const;
  // The last finished batch's summary.
  const BatchSummary& summary() const { return summary_; }

 signals:
  void finished();

 private:
  friend class BatchWorkers;
  void onRunEnded();
  ConflictAnswer askUser(const ConflictQuestion& question) const;

  inet::WinInet& library_;
  ConflictAsker asker_;
  std::unique_ptr<BatchWorkers> run_;
  BatchSummary summary_;
};

// "name (1).ext", "name (2).ext", ...: the n-th free name beside `name`.
std::string numberedName(const std::string& name, int n);

}  // namespace transfer
