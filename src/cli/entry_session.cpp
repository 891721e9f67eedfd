// The entry commands' session. Acknowledgement mails are not sent from the command line yet: the
// seam stays empty until the acknowledgement sender exists.
#include "cli/entry_session.h"

#include <iostream>

namespace orv::cli {

bool EntrySession::open() {
    if (!list.open())
        return false;
    neverBefore_ = list.session.settings.Never;
    ops = std::make_unique<listdb::EntryOperations>(listdb::EntryServices{
        list.db, list.session.settings, list.session.logs, list.session.ctx.op, list.stats, {}});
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
