// The "Enter Addresses" dialog's rules over the import line loop.
#include "views/enter_addresses.h"

#include "core/operator.h"
#include "core/settings.h"
#include "core/text.h"
#include "listdb/entry_operations.h"

namespace orv::views {

namespace {
// Only lines that are non-blank after trimming count, so blank lines neither raise the number nor
// enable OK.
size_t lineCount(const std::vector<std::string> &memin) {
    size_t n = 0;
    for (const std::string &l : memin)
        n += !core::trim(l).empty();
    return n;
}
} // namespace

std::string TdlgEnterMore::prompt(const std::vector<std::string> &memin) {
    size_t n = lineCount(memin);
    // For example, three lines with one blank give "How should these 2 addresses be processed?".
    return n ? "How should these " + std::to_string(n) + " addresses be processed?"
             : "How should these addresses be processed?";
}

bool TdlgEnterMore::okEnabled(const std::vector<std::string> &memin) {
    return lineCount(memin) > 0;
}

bool TdlgEnterMore::btnOKClick(std::vector<std::string> &memin, EnterAddressesChoice &choice,
                               ImportResult *result) {
    listdb::EntryOperations &ops = importer_.entryOperations();
    auto &s = ops.services();
    // The guard is checked again, so a click with only blank lines does nothing.
    if (!okEnabled(memin))
        return false;
    // The group check may ask the operator; a refusal keeps the dialog open with the lines intact.
    if (choice.action == EnterAction::Add && !ops.groups().CheckGroup_Tcombo(choice.edtcategory, true))
        return false;
    // Removing from a named group needs a group; removing from every group does not.
    if (choice.action == EnterAction::Remove && !choice.rdbremoveall &&
        core::trim(choice.edtremovecat).empty()) {
        s.op.inform("You have not entered a group to remove these addresses from!");
        return false;
    }
    ImportOptions o;
    o.add = choice.action == EnterAction::Add;
    o.bounce = choice.action == EnterAction::Bounce;
    o.acknowledge = s.settings->AckManualEntries;
    o.showSummary = false;
    o.reason = "Manual insertion of addresses";
    o.split = false;
    // Add uses its group; Remove uses "" for every group or else the named group; Bounce uses "".
    o.defaultGroup = choice.action == EnterAction::Add      ? choice.edtcategory
                     : choice.action == EnterAction::Remove ? (choice.rdbremoveall ? "" : choice.edtremovecat)
                                                            : "";
    ImportResult r = importer_.Importfile(memin, o);
    if (result)
        *result = r;
    // The box is emptied once the import has run, whatever its result.
    memin.clear();
    // SaveDatabase is optional and is called only when set.
    if (importer_.SaveDatabase)
        importer_.SaveDatabase();
    return true;
}

} // namespace orv::views
