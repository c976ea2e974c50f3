// The batch as the window sees it: start, progress, cancel, and the summary once finished.
#include "transfer/batch_engine.h"

#include "transfer/batch_workers.h"

namespace transfer {

BatchEngine::BatchEngine(inet::WinInet& library, QObject* parent)
    : QObject(parent), library_(library) {}

BatchEngine::~BatchEngine() = default;  // the run cancels and waits for its workers

void BatchEngine::setConflictAsker(ConflictAsker asker) {
  asker_ = std::move(asker);
}

bool BatchEngine::start(BatchRequest request, ConnectionFacts facts, BatchSettings settings) {
  if (run_ || request.sources.empty()) return false;
  summary_ = BatchSummary{};
  run_ = std::make_unique<BatchWorkers>(library_, std::move(request), std::move(facts), settings,
                                        *this);
  run_->start();
  return true;
}

void BatchEngine::cancel() {
  if (run_) run_->cancel();
}

bool BatchEngine::running() const {
  return run_ != nullptr;
}

BatchProgress BatchEngine::progress() const {
  return run_ ? run_->progress() : BatchProgress{};
}

void BatchEngine::onRunEnded() {
  if (!run_ || !run_->ended()) return;
  std::unique_ptr<BatchWorkers> run = std::move(run_);
  summary_ = run->takeSummary();
  run.reset();  // joins the workers, which have all returned by now
  emit finished();
}

// No one to ask: the file that is there stays.
ConflictAnswer BatchEngine::askUser(const ConflictQuestion& question) const {
  if (!asker_) return {};
  return asker_(question);
}

}  // namespace transfer
