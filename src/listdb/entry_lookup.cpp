// Lookups of one address: its first entry, its group, and whether it may post to the list.
#include "listdb/database.h"
#include "listdb/entry_operations.h"

#include "core/settings.h"

namespace orv::listdb {

std::optional<std::int64_t> EntryOperations::LocateEmailAddress(const std::string &Email) {
    return findEntry(Email, nullptr);
}

std::string EntryOperations::GetGroupOfUser(const std::string &Email) {
    auto index = findEntry(Email, nullptr);
    if (!index)
        return "";
    auto entry = s_.db->store().entryRights(*index);
    return entry ? entry->Category : "";
}

bool EntryOperations::UserCanSend(const std::string &Email, const std::string &Group) {
    bool inGroup = s_.settings->MustBelongToGroup && !Group.empty();
    auto index = findEntry(Email, inGroup ? &Group : nullptr);
    if (!index)
        return false;
    auto entry = s_.db->store().entryRights(*index);
    return entry && entry->SendRights;
}

} // namespace orv::listdb
