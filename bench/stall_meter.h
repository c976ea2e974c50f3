// The window thread's longest stall while something runs: how late a short periodic timer
// fired at worst, since a thread that keeps handling events fires it on time.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      worstLateness_ = std::max(worstLateness_, now - last_ - kPeriodNs);
      last_ = now;
    });
    clock_.start();
    last_ = clock_.nsecsElapsed();
    timer_.start(static_cast<int>(kPeriodNs / 1'000'000));
  }
  // The worst lateness so far, in milliseconds.
  double worstMilliseconds() const { return static_cast<double>(worstLateness_) / 1e6; }

 private:
  static constexpr qint64 kPeriodNs = 10'000'000;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 worstLateness_ = 0;
};
