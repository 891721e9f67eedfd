// The entry commands' session: the entry operations over the open list, with acknowledgements sent
// through the mail-send module when the settings ask for them.
#include "cli/entry_session.h"

#include <iostream>

namespace orv::cli {

bool EntrySession::open() {
    if (!list.open())
        return false;
    neverBefore_ = list.session.settings.Never;
    auto &session = list.session;
    acknowledgements = std::make_unique<incoming::Acknowledgements>(
        session.settings, session.logs, [this, &session]() -> outgoing::TdmMailSend & {
            if (!mailSend)
                mailSend = std::make_unique<outgoing::TdmMailSend>(outgoing::MailSendServices{
                    session.settings, session.logs, session.ctx.op, session.ctx.progress});
            return *mailSend;
        });
    ops = std::make_unique<listdb::EntryOperations>(listdb::EntryServices{
        list.db, session.settings, session.logs, session.ctx.op, list.stats, acknowledgements->sender()});
    return true;
}

bool EntrySession::close() {
    bool ok = list.save();
    if (list.session.settings.Never != neverBefore_)
        ok = list.session.save() && ok;
    return ok;
}

void printOutcomes(const std::vector<listdb::RequestOutcome> &outcomes) {
    for (const auto &o : outcomes)
        std::cout << o.result << "\n";
}

} // namespace orv::cli
