#pragma once
// Pieces the memory, stress and NOR command tests share: a clock that moves only when a command
// sleeps, no keyboard, a scratch working directory and a recognisable byte pattern.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tamflash/context.h"
#include "tamflash/memory/memory_testable.h"

namespace memtest {

using Bytes = std::vector<std::uint8_t>;

// Time only moves when a command sleeps.
class TestClock : public platform::Clock {
  public:
    std::uint32_t TickMs() override { return now; }
    std::time_t Now() override { return wall; }
    void SleepMs(std::uint32_t ms) override { now += ms; }
    std::uint32_t now = 0xFFFFFF00u;  // close to the wrap, so waits must survive it
    std::time_t wall = 1700000000;
};

class NoInput : public tamflash::InputSource {
  public:
    int ReadChar() override { return -1; }
};

// Runs a test in a fresh working directory, for commands that read files by fixed names.
class WorkingDirectory {
  public:
    WorkingDirectory() {
        previous_ = std::filesystem::current_path();
        dir_ =
            std::filesystem::temp_directory_path() /
            ("memstress-" + std::to_string(std::random_device{}()) + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~WorkingDirectory() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    void Write(const std::string& name, const Bytes& data) const {
        std::ofstream f(dir_ / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

  private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

// Bytes 0..n-1 with a recognisable pattern.
inline Bytes Pattern(std::size_t n, unsigned seed = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 31 + seed * 17 + i / 256) & 0xFF);
    return b;
}

// A repeatable stand-in for the random source: 0x10, 0x11, ... across calls.
inline tamflash::RandomFill CountingFill() {
    return [next = std::uint8_t{0x10}](std::span<std::uint8_t> bytes) mutable {
        for (auto& b : bytes) b = next++;
    };
}

}  // namespace memtest
