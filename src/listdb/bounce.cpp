// processbounce: one bounce of an address, counted at most once per BounceDays, removing the entry
// at the bounce that reaches BounceMax.
#include "listdb/database.h"
#include "listdb/entry_operations.h"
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
    // A date that cannot be parsed counts the bounce on today's day number.
    const long day = date ? core::dayNumber(*date) : core::todayDayNumber(*s_.clock);

    // The entry's change and its removal record commit together; a transaction that cannot start
    // fails the request (the caller reports it).
    std::unique_ptr<ListTransaction> tx = s_.db->store().beginRequest();
    // The outcome starts as Failed; each branch below sets its own result and, unless it fails,
    // its status.
    RequestOutcome outcome{Email, "", "", RequestStatus::Failed};
    bool lookupFailed = false;
    bool found = false;
    std::int64_t index = 0;
    long long count = 0;
    long last = 0;
    try {
        if (auto info = s_.db->store().bounceInfo(Email)) {
            found = true;
            index = info->Index;
            count = info->Bounces;
            // An unparseable last bounce date leaves last at 0, so the BounceDays window compares
            // against day 0.
            if (auto d = core::parseDateText(info->LastBounce))
                last = core::dayNumber(*d);
        }
    } catch (const std::exception &) {
        // A lookup error is logged as not counted; the entry is left alone.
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
            // The bounce's day is stored as date text together with the raised count.
            s_.db->store().countBounce(index, core::dateText(core::dateFromDayNumber(day)), count + 1);
            outcome.result = result::kBounceCounted;
            outcome.status = RequestStatus::Done;
        } catch (const std::exception &) {
            outcome.result = result::kBounceNotCounted;
            s_.logs->AddToErrorsList(core::ErrorKind::Remove, Email, "");
        }
    }
    if (tx)
        try {
            tx->commit();
        } catch (const std::exception &) {
            // Nothing of the request reached the list (the connection to the server was lost).
            if (outcome.status != RequestStatus::Failed)
                s_.logs->AddToErrorsList(core::ErrorKind::Remove, Email, "");
            // If the commit fails, a deletion becomes "not deleted" and anything else "not
            // counted". The error entry is added only for a branch that had not already failed and
            // logged one.
            outcome.result =
                outcome.result == result::kDeleted ? result::kNotDeleted : result::kBounceNotCounted;
            outcome.status = RequestStatus::Failed;
        }
    // Every outcome is logged, including the ignored and not-found ones.
    s_.logs->AddToLog("Update Undeliverable " + Email + " -> " + outcome.result);
    return outcome;
}

} // namespace orv::listdb
