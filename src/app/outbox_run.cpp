// The outbox wired to the application's acknowledgements, confirmations, logs and transports.
#include "app/outbox_run.h"

#include "app/application.h"
#include "incoming/confirm/confirmations.h"

namespace orv::app {

OutboxRun::OutboxRun(Application &app, bool logRun)
    : app_(app), outbox_(app.db.handle(), app.db.folder(),
                         [&app] { return static_cast<std::int64_t>(app.clock.now()); }) {
    if (logRun)
        logRun_.emplace(app.logs);
    flush(true); // what a killed run left, and the e-mails earlier runs could not send
    app_.acknowledgements.queueIn(&outbox_);
}

OutboxRun::~OutboxRun() {
    app_.acknowledgements.queueIn(nullptr);
    if (confirmations_)
        confirmations_->queueIn(nullptr);
    afterCommit();
    try {
        outbox_.settle();
    } catch (const std::exception &e) {
        app_.logs.debug("Outbox", std::string("not settled: ") + e.what()); // the next run does it
    }
}

void OutboxRun::queue(incoming::Confirmations &confirmations) {
    confirmations_ = &confirmations;
    confirmations.queueIn(&outbox_);
}

void OutboxRun::beforeCommit() {
    outbox_.addBlocks(app_.logs.takeRunBlocks());
}

void OutboxRun::afterCommit() {
    flush(false);
}

void OutboxRun::flush(bool retryFailed) {
    try {
        app_.flushOutbox(outbox_, retryFailed);
    } catch (const std::exception &e) {
        // Left in the outbox for the next run (the table was busy or could not be read).
        app_.logs.debug("Outbox", std::string("not sent now: ") + e.what());
    }
}

void OutboxRun::rolledBack() {
    app_.logs.dropRunBlocks();
    outbox_.rolledBack();
}

} // namespace orv::app
