// Lookups of one address: its first entry, its group, and whether it may post to the list.
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/entry_statements.h"

#include "core/settings.h"

namespace orv::listdb {

std::optional<std::int64_t> EntryOperations::LocateEmailAddress(const std::string &Email) {
    return findEntry(Email, nullptr);
}

std::string EntryOperations::GetGroupOfUser(const std::string &Email) {
    auto index = findEntry(Email, nullptr);
    if (!index)
        return "";
    Statement &q = sql().entryOf;
    q.reset();
    q.bind(1, *index);
    std::string group = q.step() ? q.getText(0) : "";
    q.reset();
    return group;
}

bool EntryOperations::UserCanSend(const std::string &Email, const std::string &Group) {
    bool inGroup = s_.settings->MustBelongToGroup && !Group.empty();
    auto index = findEntry(Email, inGroup ? &Group : nullptr);
    if (!index)
        return false;
    Statement &q = sql().entryOf;
    q.reset();
    q.bind(1, *index);
    bool rights = q.step() && q.getBool(1);
    q.reset();
    return rights;
}

} // namespace orv::listdb
