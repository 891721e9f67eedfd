// What the entry commands share: the list session (settings, database, statistics) with the entry
// operations over it, and the closing save of the database and, when it changed, the blocked list.
#pragma once

#include "cli/list_session.h"
#include "incoming/acknowledgement.h"
#include "listdb/entry_operations.h"
#include "outgoing/mail/mail_send.h"

#include <memory>

namespace orv::cli {

class EntrySession {
public:
    explicit EntrySession(CliContext &ctx) : list(ctx) {}
    // Opens the database and builds the entry operations; false (message shown) when it cannot.
    bool open();
    // Saves the database; saves the settings too when the blocked list changed. False on failure.
    bool close();
    // SaveDatabase as the whole-list commands call it.
    void saveDatabase() { list.saveDatabase(); }

    ListSession list;
    std::unique_ptr<listdb::EntryOperations> ops;
    // The mail-send module, made when an acknowledgement first needs it.
    std::unique_ptr<outgoing::TdmMailSend> mailSend;
    std::unique_ptr<incoming::Acknowledgements> acknowledgements;

private:
    std::vector<std::string> neverBefore_;
};

// The result texts of a request, one a line.
void printOutcomes(const std::vector<listdb::RequestOutcome> &outcomes);

} // namespace orv::cli
