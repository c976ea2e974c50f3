// What the batch's jobs share: the reasons they give, the conflict rule, a server folder's
// contents.
#include <algorithm>

#include "platform/inet/error_sentences.h"
#include "platform/inet/retry.h"
#include "platform/inet/wininet_helpers.h"
#include "transfer/batch_names.h"
#include "transfer/batch_workers.h"

namespace transfer {

namespace {

constexpr std::size_t kLongestReplyShown = 300;

// The reply's first line, without control characters, bounded: server text goes into the
// summary as it came, but never as more than a line.
std::string shownReply(inet::WinInet& library) {
  std::string reply = inet::lastReply(library).text;
  reply.resize(std::min(reply.size(), reply.find_first_of("\r\n")));
  if (reply.size() > kLongestReplyShown) reply.resize(kLongestReplyShown);
  std::replace_if(
      reply.begin(), reply.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
  return reply;
}

// A target as long as the source has nothing left to come; a longer one is no start of it. A
// size not known is left to the library, which asks the server or reads the file.
Resolution resumed(const ConflictQuestion& question, const std::string& name) {
  using Action = Resolution::Action;
  const bool sizesKnown = question.sourceSize && question.targetSize;
  if (!sizesKnown || *question.targetSize < *question.sourceSize)
    return {Action::Transfer, name, {}, false, true};
  if (*question.targetSize == *question.sourceSize)
    return {
        Action::Skip, {}, "The target is as long as the source: nothing is left to resume.", true};
  return {Action::Skip, {}, "The target is longer than the source, so it is not its start."};
}

}  // namespace

std::string FileJob::sourcePath() const {
  return joinPath(place->source, name);
}

std::string FileJob::targetPath() const {
  return joinPath(place->target, name);
}

BatchSource FileJob::asSource() const {
  return BatchSource{sourcePath(), false, size, modified, place->target};
}

std::uint64_t localIdentity(const struct stat& info) {
  return (static_cast<std::uint64_t>(info.st_dev) << 40) ^ info.st_ino;
}

bool isCancelled(const JobContext& context) {
  return context.run.queue().cancelled() || context.monitor.cancelled;
}

std::string reasonFor(inet::WinInet& library, inet::DWORD error) {
  const std::string reply = shownReply(library);
  std::string reason(inet::errorSentence(error));
  if (reason.empty()) reason = "Error " + std::to_string(error) + ".";
  if (!reply.empty()) reason += " The server said: " + reply;
  return reason;
}

// libcurl makes a new connection at the next call after the old one was lost, so trying again
// on the same handle re-establishes it. The waits and the failures worth them are a single
// transfer's: a server that is restarting, or a link that is back in a moment, is not hammered.
// The worker's connection was up when the batch began, so one that can't be made again follows
// a drop.
bool triedAgainAfterLoss(JobContext& context, inet::DWORD& error,
                         const std::function<bool()>& transfer, bool retriesItsDrops) {
  inet::WinInet& library = context.run.library();
  for (int retry = 1;; ++retry) {
    context.monitor.bytesDone = 0;
    context.monitor.bytesKept = 0;
    if (transfer()) return true;
    error = library.GetLastError();
    const std::string reply = shownReply(library);
    if (isCancelled(context) || !inet::isWorthAnotherAttempt(error, reply, true) ||
        retry > inet::kTransferRetries || (retriesItsDrops && inet::isConnectionDrop(error, reply)))
      return false;
    context.monitor.retry = retry;
    const bool waited =
        context.run.retryClock().wait(inet::retryDelay(retry), context.monitor.cancelled);
    context.monitor.retry = 0;
    if (!waited) return false;
  }
}

Resolution resolveConflict(JobContext& context, const ConflictQuestion& question,
                           const std::string& name,
                           const std::function<bool(const std::string&)>& taken,
                           const std::function<std::optional<std::uint64_t>()>& targetSizeNow) {
  using Action = Resolution::Action;
  const ConflictAnswer answer = context.run.ask(question);
  switch (answer.choice) {
    case ConflictChoice::Overwrite:
      return {Action::Transfer, name, {}};
    case ConflictChoice::OverwriteIfNewer: {
      const bool newer = question.sourceModified && question.targetModified &&
                         *question.sourceModified > *question.targetModified;
      if (newer) return {Action::Transfer, name, {}};
      return {Action::Skip, {}, "The target exists and is not older than the source.", true};
    }
    case ConflictChoice::Rename:
      for (int n = 1; n < 10'000; ++n) {
        std::string numbered = numberedName(name, n);
        if (!taken(numbered)) return {Action::Transfer, std::move(numbered), {}};
      }
      return {Action::Skip, {}, "No free numbered name was found beside the target."};
    case ConflictChoice::Resume: {
      // The target may have changed while the question was open: what it holds now is the
      // start the file goes on from.
      ConflictQuestion now = question;
      now.targetSize = targetSizeNow();
      return resumed(now, name);
    }
    case ConflictChoice::Skip:
      break;
  }
  return {Action::Skip, {}, "The target exists; skipped as asked.", true};
}

// A partial listing would hide files that exist: only a whole one says what is there.
std::shared_ptr<const RemoteFolderContents> listRemoteContents(JobContext& context,
                                                               const std::string& folder) {
  inet::WinInet& library = context.run.library();
  if (!library.FtpSetCurrentDirectoryA(context.connection, folder)) return nullptr;
  auto contents = std::make_shared<RemoteFolderContents>();
  inet::FolderEntries entries(library, context.connection);
  entries.forEach([&](const inet::WIN32_FIND_DATA& entry) {
    contents->entries[inet::nameOf(entry)] = RemoteEntry{
        inet::sizeOf(entry), inet::secondsOf(entry.ftLastWriteTime), inet::isListedFolder(entry)};
    return true;
  });
  // The listing's bytes are no file's: left in the monitor, they would count as sent.
  context.monitor.bytesDone = 0;
  if (!entries.complete()) return nullptr;
  return contents;
}

std::shared_ptr<const RemoteFolderContents> chosenFolderContents(JobContext& context,
                                                                 const std::string& folder) {
  BatchWorkers& run = context.run;
  std::lock_guard lock(run.listingMutex());
  if (auto known = run.knownContents(folder)) return known;
  auto listed = listRemoteContents(context, folder);
  if (listed) run.rememberContents(folder, listed);
  return listed;
}

}  // namespace transfer
