#pragma once
// Ctrl-C for commands that poll until the user stops them: while a watch is active, an
// interrupt only raises a flag, so the command can finish its line and return instead of the
// process dying in the middle of a request.
namespace platform {

// What a polling loop asks between passes.
class StopRequest {
  public:
    virtual ~StopRequest() = default;
    virtual bool Requested() = 0;
};

// Catches the interrupt signal for its lifetime and restores the previous handling afterwards.
// One watch at a time: a second one made while the first lives shares its flag.
class InterruptWatch : public StopRequest {
  public:
    InterruptWatch();
    ~InterruptWatch() override;
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool Requested() override;

  private:
    void (*previous_)(int);
};

}  // namespace platform
