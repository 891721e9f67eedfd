// The one source of "now": the system clock in the program, a fixed or stepped clock in tests.
#pragma once

#include <ctime>

namespace orv::core {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::time_t now() const = 0;
};

// The machine's clock.
const Clock &systemClock();

// A clock that shows what it is set to (tests, replays).
class FixedClock : public Clock {
public:
    explicit FixedClock(std::time_t t) : t_(t) {}
    std::time_t now() const override { return t_; }
    void set(std::time_t t) { t_ = t; }

private:
    std::time_t t_;
};

} // namespace orv::core
