#pragma once
// Numbered dialog timers behind an interface, so that the program runs them on Qt's event loop
// and tests run them on a clock they advance themselves.
#include <functional>
#include <memory>

namespace quenview {

class IntervalTimer {
  public:
    virtual ~IntervalTimer() = default;
    // (Re)starts the timer: the first tick comes one period from now.
    virtual void Start(int periodMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual int PeriodMs() const = 0;
};

class TimerFactory {
  public:
    virtual ~TimerFactory() = default;
    // A stopped timer that calls onTick at every period while it runs.
    virtual std::unique_ptr<IntervalTimer> Create(int timerId, std::function<void()> onTick) = 0;
};

// Timers of Qt's event loop.
TimerFactory& QtTimers();

}  // namespace quenview
