// SIGTERM and SIGINT during a long run (a scan, a classification): the run ends at the next message
// boundary, after committing and sending what it has done, instead of dying in the middle of it.
#pragma once

namespace orv::core {

// While an object lives, SIGTERM and SIGINT only ask the run to stop (stopRequested); a second
// signal ends the program at once as it would have without the object.
class StopOnSignals {
public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals &) = delete;
    StopOnSignals &operator=(const StopOnSignals &) = delete;
};

// Whether a signal asked the run to stop; its number (0 when none).
bool stopRequested();
int stopSignal();

} // namespace orv::core
