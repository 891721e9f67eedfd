// A run of requests whose mail goes through the outbox (a scan, a classification): while it lives,
// acknowledgements and confirmation e-mails are written into the outbox in their request's
// transaction, and the requests' log lines are taken into the same transaction; after each commit
// they are sent and written. What an earlier run left is sent when the run starts.
#pragma once

#include "incoming/outbox/outbox.h"

#include <memory>
#include <optional>

namespace orv::incoming {
class Confirmations;
}

namespace orv::app {

class Application;

class OutboxRun {
public:
    // logRun: the run collects the log lines itself (a scan pass keeps its own run of the logs).
    // Throws SqlError when the outbox cannot be opened.
    OutboxRun(Application &app, bool logRun);
    ~OutboxRun();
    OutboxRun(const OutboxRun &) = delete;
    OutboxRun &operator=(const OutboxRun &) = delete;

    // Confirmation e-mails of this confirmer go through the outbox too, for the run's life.
    void queue(incoming::Confirmations &confirmations);
    // In the open transaction, just before it commits: the lines collected since the last commit.
    void beforeCommit();
    // After the commit: the lines written, the mail sent.
    void afterCommit();
    // After a roll-back: the lines collected since the last commit are dropped.
    void rolledBack();

    incoming::Outbox &outbox() { return outbox_; }

private:
    void flush(bool retryFailed);
    Application &app_;
    incoming::Outbox outbox_;
    std::optional<core::Logs::RunScope> logRun_;
    incoming::Confirmations *confirmations_ = nullptr;
};

} // namespace orv::app
