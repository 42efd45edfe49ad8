#pragma once
// Test doubles for the console tool's input source and clock.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "tamflash/context.h"

namespace testsupport {

// Answers the prompts from a fixed text; -1 (end of input) once it is used up.
class ScriptedInput : public tamflash::InputSource {
  public:
    explicit ScriptedInput(std::string answers = {}) : text(std::move(answers)) {}
    int ReadChar() override { return next < text.size() ? static_cast<unsigned char>(text[next++]) : -1; }
    std::size_t Consumed() const { return next; }

    std::string text;
    std::size_t next = 0;
};

// A clock that never moves and never waits.
class StillClock : public platform::Clock {
  public:
    std::uint32_t TickMs() override { return 0; }
    std::time_t Now() override { return 0; }
    void SleepMs(std::uint32_t) override {}
};

}  // namespace testsupport
