// The batch as the window sees it: start, progress, cancel, and the summary once finished.
#include "transfer/batch.h"

#include "transfer/batch_run.h"

namespace transfer {

Batch::Batch(inet::WinInet& library, QObject* parent) : QObject(parent), library_(library) {}

Batch::~Batch() = default;  // the run cancels and waits for its workers

void Batch::setConflictAsker(ConflictAsker asker) {
  asker_ = std::move(asker);
}

bool Batch::start(BatchRequest request, ConnectionFacts facts, BatchSettings settings) {
  if (run_ || request.sources.empty()) return false;
  summary_ = BatchSummary{};
  run_ =
      std::make_unique<BatchRun>(library_, std::move(request), std::move(facts), settings, *this);
  run_->start();
  return true;
}

void Batch::cancel() {
  if (run_) run_->cancel();
}

bool Batch::running() const {
  return run_ != nullptr;
}

BatchProgress Batch::progress() const {
  return run_ ? run_->progress() : BatchProgress{};
}

void Batch::onRunEnded() {
  if (!run_ || !run_->ended()) return;
  std::unique_ptr<BatchRun> run = std::move(run_);
  summary_ = run->takeSummary();
  run.reset();  // joins the workers, which have all returned by now
  emit finished();
}

// No one to ask: the file that is there stays.
ConflictAnswer Batch::askUser(const ConflictQuestion& question) const {
  if (!asker_) return {};
  return asker_(question);
}

}  // namespace transfer
