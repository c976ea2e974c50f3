// A clock for the waits between attempts of a dropped transfer: passes them at once and
// records them.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/inet/retry.h"

namespace testsupport {

class TestRetryClock final : public inet::RetryClock {
 public:
  bool wait(std::chrono::milliseconds delay, const std::atomic<bool>& cancelled) override {
    std::lock_guard lock(mutex_);
    waits_.push_back(delay);
    return !cancelled;
  }
  // In seconds, in the order waited.
  std::vector<double> waits() const {
    std::lock_guard lock(mutex_);
    std::vector<double> seconds;
    for (const auto delay : waits_) seconds.push_back(delay.count() / 1000.0);
    return seconds;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    waits_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::chrono::milliseconds> waits_;
};

}  // namespace testsupport
