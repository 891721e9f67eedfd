// The signal handlers of a stoppable run.
#include "core/stop_signals.h"

#include <csignal>

namespace orv::core {

namespace {
volatile std::sig_atomic_t g_signal = 0;
struct sigaction g_oldTerm {
}, g_oldInt{};

void onSignal(int sig) {
    if (g_signal != 0) { // asked twice: the default action now
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_signal = sig;
}
} // namespace

StopOnSignals::StopOnSignals() {
    g_signal = 0;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART; // a read or send in progress goes on; the run stops after the message
    sigaction(SIGTERM, &sa, &g_oldTerm);
    sigaction(SIGINT, &sa, &g_oldInt);
}

StopOnSignals::~StopOnSignals() {
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    sigaction(SIGINT, &g_oldInt, nullptr);
}

bool stopRequested() {
    return g_signal != 0;
}

int stopSignal() {
    return g_signal;
}

} // namespace orv::core
