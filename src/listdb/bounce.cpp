// processbounce: one bounce of an address, counted at most once per BounceDays, removing the entry
// at the bounce that reaches BounceMax.
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/entry_statements.h"
#include "listdb/statistics.h"

#include "core/dates.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/text.h"

#include <optional>

namespace orv::listdb {

RequestOutcome EntryOperations::processbounce(const std::string &Email, const std::string &DateText) {
    const core::Settings &set = *s_.settings;
    auto date = core::parseDateText(core::trim(DateText));
    const long day = date ? core::dayNumber(*date) : core::todayDayNumber(*s_.clock);

    // The entry's change and its removal record commit together; a transaction that cannot start
    // fails the request (the caller reports it).
    std::optional<Transaction> tx;
    if (sqlite3_get_autocommit(s_.db->handle()))
        tx.emplace(s_.db->handle());
    RequestOutcome outcome{Email, "", "", RequestStatus::Failed};
    bool lookupFailed = false;
    bool found = false;
    std::int64_t index = 0;
    long long count = 0;
    long last = 0;
    try {
        Statement &q = sql().bounceInfo;
        q.reset();
        q.bind(1, Email);
        if (q.step()) {
            found = true;
            index = q.getInt64(0);
            count = q.getInt64(1);
            if (auto d = core::parseDateText(q.getText(2)))
                last = core::dayNumber(*d);
        }
        q.reset();
    } catch (const std::exception &) {
        lookupFailed = true;
    }

    if (lookupFailed) {
        outcome.result = result::kBounceNotCounted;
        s_.logs->AddToErrorsList(core::ErrorKind::Remove, Email, "");
    } else if (!found) {
        outcome.result = result::kNotFound;
        outcome.status = RequestStatus::Unchanged;
    } else if (last + set.BounceDays > day) {
        outcome.result = result::kBounceIgnored;
        outcome.status = RequestStatus::Unchanged;
    } else if (set.BounceMax > 0 && count + 1 >= set.BounceMax) {
        try {
            deleteEntry(index);
            s_.logs->AddToRecordFile(Email, true);
            s_.stats->weekly().addMovement(-1);
            outcome.result = result::kDeleted;
            outcome.status = RequestStatus::Done;
        } catch (const std::exception &) {
            outcome.result = result::kNotDeleted;
            s_.logs->AddToErrorsList(core::ErrorKind::Remove, Email, "");
        }
    } else {
        try {
            Statement &u = sql().countBounce;
            u.reset();
            u.bindAll(index, core::dateText(core::dateFromDayNumber(day)), count + 1);
            u.run();
            u.reset();
            outcome.result = result::kBounceCounted;
            outcome.status = RequestStatus::Done;
        } catch (const std::exception &) {
            outcome.result = result::kBounceNotCounted;
            s_.logs->AddToErrorsList(core::ErrorKind::Remove, Email, "");
        }
    }
    if (tx)
        tx->commit();
    s_.logs->AddToLog("Update Undeliverable " + Email + " -> " + outcome.result);
    return outcome;
}

} // namespace orv::listdb
