// The removal half of insertentry: every entry of the address (in the group, when one is named)
// goes, each with its own statistics count and acknowledgement; Removed.txt records the request.
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/statistics.h"

#include "core/logs.h"
#include "core/settings.h"

namespace orv::listdb {

namespace {
// An address lives in at most one entry per group; the bound keeps a damaged index's answer finite.
constexpr int kMaxDeletions = 1000;
} // namespace

EntryOperations::Result EntryOperations::removeEntries(const std::string &address, const std::string &group,
                                                       bool CountStats, bool Acknowledge,
                                                       const std::string &DateText) {
    s_.settings->AddToUnsubscribersList(address);
    const bool groupForm = !group.empty() && s_.settings->MultipleCategorySupport;
    int deleted = 0;
    auto failed = [&] {
        s_.logs->AddToErrorsList(core::ErrorKind::Remove, address, group);
        // What was deleted before the failure is gone all the same: keep its record.
        if (deleted > 0)
            s_.logs->AddToRecordFile(address, false);
        return Result{result::kNotDeleted, RequestStatus::Failed};
    };
    // The entries are chosen with one lookup, then deleted one by one (nothing else changes the
    // table meanwhile: the request runs in its own transaction or its batch's).
    std::vector<std::int64_t> indexes;
    try {
        indexes = findEntries(address, groupForm ? &group : nullptr, kMaxDeletions);
    } catch (const std::exception &) {
        return failed();
    }
    for (std::int64_t index : indexes) {
        try {
            deleteEntry(index);
        } catch (const std::exception &) {
            return failed();
        }
        ++deleted;
        s_.stats->weekly().addMovement(-1);
        if (CountStats)
            s_.stats->AddStatRecord(StatUnsubscribe, DateText);
        if (Acknowledge)
            acknowledge(address,
                        groupForm ? "The e-mail address, " + address +
                                        ", was successfully removed from the Group, " + group + "."
                                  : "The e-mail address, " + address +
                                        ", was successfully removed from our Mailing list.",
                        false);
    }
    if (deleted > 0) {
        s_.logs->AddToRecordFile(address, false);
        return {result::kDeleted, RequestStatus::Done};
    }
    if (Acknowledge)
        acknowledge(address,
                    groupForm
                        ? "There is no record of the e-mail address, " + address + ", in the Group, " +
                              group + "."
                        : "There is no record of the e-mail address, " + address + ", in our Mailing list.",
                    false);
    return {result::kNotFound, RequestStatus::Unchanged};
}

} // namespace orv::listdb
