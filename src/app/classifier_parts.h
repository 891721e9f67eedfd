// The classifier with the parts it stands on (pending confirmations, confirmations), put together
// once for every use: the scan's passes, `classify`, and its dry run.
#pragma once

#include "core/logs.h"
#include "incoming/classify/classifier.h"
#include "incoming/confirm/confirmations.h"
#include "listdb/entry_operations.h"

#include <memory>

namespace orv::app {

class Application;

class ClassifierParts {
public:
    // The application's list must be open with its entry operations, outside a transaction. A dry
    // run logs nothing, sends no acknowledgement and takes every confirmation e-mail as sent (its
    // caller keeps the database changes from being committed). Throws listdb::SqlError when the
    // table of pending confirmations cannot be opened.
    ClassifierParts(Application &app, bool dryRun);

    incoming::Classifier &classifier() { return classifier_; }
    incoming::Confirmations &confirmations() { return confirmations_; }

private:
    core::Logs quietLogs_;                                // a dry run's logs: nothing is written
    std::unique_ptr<listdb::EntryOperations> dryEntries_; // a dry run's entry operations
    incoming::PendingRequests pending_;
    incoming::Confirmations confirmations_;
    incoming::Classifier classifier_;
};

} // namespace orv::app
