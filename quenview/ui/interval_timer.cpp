#include "quenview/ui/interval_timer.h"

#include <QTimer>

namespace quenview {
namespace {

class QtIntervalTimer : public IntervalTimer {
  public:
    explicit QtIntervalTimer(std::function<void()> onTick) {
        QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(onTick)] { tick(); });
    }
    void Start(int periodMs) override { timer_.start(periodMs); }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }
    int PeriodMs() const override { return timer_.interval(); }

  private:
    QTimer timer_;
};

class QtTimerFactory : public TimerFactory {
  public:
    std::unique_ptr<IntervalTimer> Create(int /*timerId*/, std::function<void()> onTick) override {
        return std::make_unique<QtIntervalTimer>(std::move(onTick));
    }
};

}  // namespace

TimerFactory& QtTimers() {
    static QtTimerFactory factory;
    return factory;
}

}  // namespace quenview
