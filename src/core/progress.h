// The shared progress window and the status-bar gauge: position clamping, percentages, the cancel
// question and the ProgressCancelled flag that long loops poll.
#pragma once

#include "core/operator.h"

#include <string>

namespace orv::core {

// Not thread-safe: progress is shown from the thread that runs the work and owns the operator port.
class Progress {
public:
    explicit Progress(Operator &op) : op_(op) {}

    // Show=false closes the window. Maximum 1 does nothing; Position is clamped to Maximum; with
    // Maximum 0 only the message changes. Cancellable+Pump lets a Cancel press arrive, which asks
    // the operator to confirm and sets ProgressCancelled.
    void showprogress(bool show, int position, int maximum, const std::string &message,
                      bool cancellable = false, bool pump = false);
    void hideprogress() { showprogress(false, 0, 0, "", false, false); }

    void showStatusprogress(bool show, int position, int maximum);
    void hidestatusprogress() { showStatusprogress(false, 0, 0); }

    bool ProgressShown() const { return shown_; }
    bool ProgressCancelled() const { return cancelled_; }
    // A Cancel confirmed in the window now showing. Loops poll this one: a flag left by an earlier
    // window must not stop a run that opened none (a Maximum of 1 shows nothing).
    bool CancelledInWindow() const { return shown_ && cancelled_; }
    // The Cancel button's handler: asks "Are you sure you want to cancel processing?".
    void cancelPressed();

private:
    Operator &op_;
    bool shown_ = false;
    bool cancelled_ = false;
};

// Closes the progress window on every way out of a scope.
class ProgressGuard {
public:
    explicit ProgressGuard(Progress &p) : p_(p) {}
    ~ProgressGuard() { p_.hideprogress(); }
    ProgressGuard(const ProgressGuard &) = delete;
    ProgressGuard &operator=(const ProgressGuard &) = delete;

private:
    Progress &p_;
};

} // namespace orv::core
