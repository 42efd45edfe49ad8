#pragma once
// Dialog timers on a clock the test advances: every due tick fires in time order.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "quenview/ui/interval_timer.h"

namespace qtest {

class ManualTimers : public quenview::TimerFactory {
  public:
    class Timer : public quenview::IntervalTimer {
      public:
        Timer(ManualTimers& owner, int id, std::function<void()> onTick)
            : owner_(owner), id_(id), onTick_(std::move(onTick)) {
            owner_.timers_.push_back(this);
        }
        ~Timer() override { std::erase(owner_.timers_, this); }
        void Start(int periodMs) override {
            period_ = periodMs;
            due_ = owner_.now_ + static_cast<std::uint64_t>(periodMs);
            active_ = true;
            ++starts_;
        }
        void Stop() override { active_ = false; }
        bool IsActive() const override { return active_; }
        int PeriodMs() const override { return period_; }
        int Id() const { return id_; }

      private:
        friend class ManualTimers;
        ManualTimers& owner_;
        int id_;
        std::function<void()> onTick_;
        int period_ = 0;
        std::uint64_t due_ = 0;
        bool active_ = false;
        int starts_ = 0;
    };

    std::unique_ptr<quenview::IntervalTimer> Create(int timerId, std::function<void()> onTick) override {
        return std::make_unique<Timer>(*this, timerId, std::move(onTick));
    }

    // Moves the clock forward, firing every tick that falls due on the way, earliest first.
    void AdvanceMs(std::uint64_t ms) {
        const std::uint64_t end = now_ + ms;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : timers_) {
                if (timer->active_ && timer->due_ <= end && (next == nullptr || timer->due_ < next->due_)) {
                    next = timer;
                }
            }
            if (next == nullptr) {
                break;
            }
            now_ = next->due_;
            next->due_ += static_cast<std::uint64_t>(std::max(next->period_, 1));
            next->onTick_();
        }
        now_ = end;
    }

    std::uint64_t NowMs() const { return now_; }
    Timer* Find(int id) const {
        for (Timer* timer : timers_) {
            if (timer->Id() == id) {
                return timer;
            }
        }
        return nullptr;
    }

  private:
    std::uint64_t now_ = 0;
    std::vector<Timer*> timers_;
};

}  // namespace qtest
