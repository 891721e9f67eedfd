// Building the classifier's parts over the application's list, for real or for a dry run.
#include "app/classifier_parts.h"

#include "app/application.h"

#include <cstdint>

namespace orv::app {

namespace {
std::unique_ptr<listdb::EntryOperations> dryEntriesOf(Application &a, core::Logs &quiet) {
    listdb::Services services = a.services;
    services.logs = &quiet;
    services.SendAcknowledgement = {};
    return std::make_unique<listdb::EntryOperations>(services);
}
} // namespace

ClassifierParts::ClassifierParts(Application &a, bool dryRun)
    : dryEntries_(dryRun ? dryEntriesOf(a, quietLogs_) : nullptr), pending_(a.db.handle(), a.db.folder()),
      // Confirmation e-mails go out through AltSendMethod; one that cannot be sent leaves the request
      // in its message (not handled).
      confirmations_(a.settings, dryRun ? quietLogs_ : a.logs, pending_,
                     dryRun ? incoming::NoteSender([](const incoming::OutgoingNote &) { return true; })
                            : a.noteSender(),
                     [&a] { return static_cast<std::int64_t>(a.clock.now()); }),
      classifier_({a.settings,
                   dryRun ? quietLogs_ : a.logs,
                   dryRun ? *dryEntries_ : *a.entries,
                   a.stats,
                   &confirmations_,
                   {}}) {}

} // namespace orv::app
