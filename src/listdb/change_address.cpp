// ChangeEmailAddress and its dialog: every entry of the old address takes the new one, each entry
// once (an old and new address that differ only in letter case change each entry a single time).
#include "listdb/database.h"
#include "listdb/entry_operations.h"

#include "core/logs.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/text.h"

namespace orv::listdb {

namespace {
constexpr int kMaxChanges = 1000;
}

bool EntryOperations::ChangeEmailAddress(const std::string &Old, const std::string &New, bool Interactive,
                                         bool CheckExceptions) {
    core::AddressCheck check = core::validemailaddress(New, CheckExceptions, s_.settings->Except);
    if (!check.valid) {
        if (Interactive)
            s_.op.inform("The e-mail address, " + New + ", does not appear to be valid.");
        s_.logs->AddToLog("Changed Email Address " + Old + " to " + New + " -> Address not valid: " + New +
                          "!");
        s_.logs->AddToErrorsList(core::ErrorKind::Modify, Old, New);
        return false;
    }
    try {
        // The entries are chosen before any is changed, so a change of letter case alone cannot
        // find the same entry again.
        std::vector<std::int64_t> indexes = findEntries(Old, nullptr, kMaxChanges);
        if (indexes.empty()) {
            if (Interactive)
                s_.op.inform("The address, " + Old + ", could not be found!");
            s_.logs->AddToLog("Changed Email Address " + Old + " to " + New + " -> Address not found!");
            s_.logs->AddToErrorsList(core::ErrorKind::Modify, Old, New);
            return false;
        }
        for (std::int64_t index : indexes) {
            s_.db->store().changeAddress(index, New);
            s_.logs->AddToLog("Changed Email Address " + Old + " to " + New);
        }
        return true;
    } catch (const std::exception &e) {
        if (Interactive)
            s_.op.inform(std::string("An error was encountered:\n\n") + e.what());
        s_.logs->AddToLog("Change Email Address " + Old + " -> " + New + ", ERROR: " + e.what());
        s_.logs->AddToErrorsList(core::ErrorKind::Modify, Old, New);
        return false;
    }
}

bool EntryOperations::PromptToModifyAddress(const std::string &Old, const std::string &New,
                                            bool ShowIgnoreRules) {
    auto input = s_.op.changeAddressDialog(Old, New, ShowIgnoreRules);
    if (!input)
        return false;
    // "Ignore All Rules" leaves the exception list out; the structural check always applies.
    bool ignore = ShowIgnoreRules && input->ignoreAllRules;
    ChangeEmailAddress(core::trim(input->oldAddress), core::trim(input->newAddress), true, !ignore);
    return true;
}

} // namespace orv::listdb
