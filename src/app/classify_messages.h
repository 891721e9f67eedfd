// Message files handled one by one as the scan handles list mail (`orvantis classify`, and the
// desktop's windows later): each message's changes and statistics committed together, or, in a dry
// run, the same decisions made and nothing kept, logged or sent.
#pragma once

#include "app/classifier_parts.h"
#include "app/outbox_run.h"
#include "listdb/list_store.h"
#include "listdb/sql.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orv::app {

class Application;

// What became of one message.
struct MessageClassified {
    incoming::Classification classification;
    bool read = true;  // false: the file could not be read (error says so)
    std::string error; // empty when the message was read and handled; else why not
};

class ClassifyMessages {
public:
    // The application's list must be open with its entry operations. Throws listdb::SqlError when
    // the table of pending confirmations or the outbox cannot be opened. Outside a dry run,
    // acknowledgements, confirmation e-mails and log lines commit with each message's request and go
    // after the commit; what an earlier run left goes first.
    ClassifyMessages(Application &app, bool dryRun);
    // A dry run's changes are undone here.
    ~ClassifyMessages();

    // One message (RFC 5322 bytes), in its own transaction with its statistics counts.
    MessageClassified classifyMessage(std::string_view bytes);
    // The same for a file holding one message; "cannot be read" when it cannot.
    MessageClassified classifyFile(const std::string &path);

private:
    Application &app_;
    ClassifierParts parts_;
    std::optional<listdb::Transaction> dryRun_;           // never committed
    std::unique_ptr<listdb::ListTransaction> dryRunList_; // never committed (a list on a server)
    std::optional<OutboxRun> outbox_;                     // none in a dry run
};

} // namespace orv::app
