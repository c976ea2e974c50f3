// The batch's work queue and the conflict question's hand-over to the window's thread.
#include <QMetaObject>

#include "transfer/batch_workers.h"

namespace transfer {

void WorkQueue::addFiles(std::vector<FileJob> files) {
  if (files.empty()) return;
  {
    std::lock_guard lock(mutex_);
    for (FileJob& file : files) files_.push_back(std::move(file));
  }
  changed_.notify_all();
}

void WorkQueue::addFolders(std::vector<FolderJob> folders) {
  if (folders.empty()) return;
  {
    std::lock_guard lock(mutex_);
    walkFinished_ = false;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
      folders_.push_back(std::move(*folder));
    }
  }
  changed_.notify_all();
}

// Files first; a folder is listed when the files run short, so the next files are known before
// the last ones are done.
bool WorkQueue::next(Next& job) {
  job = Next{};
  std::unique_lock lock(mutex_);
  for (;;) {
    if (cancelled_) return false;
    const bool filesRunShort = files_.size() <= lowWater_ && !folders_.empty();
    if (!files_.empty() && !filesRunShort) {
      job.file = std::move(files_.front());
      files_.pop_front();
    } else if (!folders_.empty()) {
      job.folder = std::move(folders_.back());
      folders_.pop_back();
      ++foldersInHand_;
    } else if (inHand_ == 0) {
      walkFinished_ = true;
      changed_.notify_all();
      return false;
    } else {
      changed_.wait(lock);
      continue;
    }
    ++inHand_;
    return true;
  }
}

void WorkQueue::finishedOne(const Next& job) {
  {
    std::lock_guard lock(mutex_);
    --inHand_;
    if (job.folder) --foldersInHand_;
    if (folders_.empty() && foldersInHand_ == 0) walkFinished_ = true;
  }
  changed_.notify_all();
}

void WorkQueue::cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

bool Ancestry::holds(const FolderMark& other) const {
  for (const Ancestry* level = this; level != nullptr; level = level->parent.get()) {
    const FolderMark& mark = level->mark;
    if (other.identity != 0 && mark.identity == other.identity) return true;
    if (!other.physicalPath.empty() && mark.physicalPath == other.physicalPath) return true;
  }
  return false;
}

// The question goes to the window's thread and this worker waits; the others go on with
// what needs no answer, and ask in turn.
ConflictAnswer BatchWorkers::ask(const ConflictQuestion& question) {
  std::lock_guard one(askMutex_);
  if (answerForTheRest_) return *answerForTheRest_;
  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard lock(pendingMutex_);
    if (queue_.cancelled()) return {};
    pending_ = pending;
  }
  QMetaObject::invokeMethod(
      &owner_,
      [owner = &owner_, pending, question] {
        const ConflictAnswer answer = owner->askUser(question);
        {
          std::lock_guard lock(pending->mutex);
          pending->answer = answer;
        }
        pending->answered.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(pending->mutex);
  pending->answered.wait(lock, [&] { return pending->answer || pending->woken; });
  const std::optional<ConflictAnswer> answer = pending->answer;
  lock.unlock();
  {
    std::lock_guard clear(pendingMutex_);
    pending_.reset();
  }
  if (!answer || queue_.cancelled()) return {};
  if (answer->sameForTheRest) answerForTheRest_ = answer;
  return *answer;
}

}  // namespace transfer
