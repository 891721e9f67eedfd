// The "Enter Addresses" dialog that follows a harvest or opens for manual entry: the lines to process, the
// prompt with their number, the add / remove / undeliverable choice with its groups, and OK, which
// runs the import line loop over the lines.
#pragma once

#include "views/import.h"

#include <string>
#include <vector>

namespace orv::views {

enum class EnterAction { Add, Remove, Bounce };

// The dialog's choices: rdbadd with edtcategory, rdbremove with rdbremoveall or rdbremovecat with
// edtremovecat, rdbbounce.
struct EnterAddressesChoice {
    EnterAction action = EnterAction::Add;
    std::string edtcategory;  // the add group (defaultcategory when shown)
    bool rdbremoveall = true; // removal from every group
    std::string edtremovecat; // removal group with "Group:"
};

class TdlgEnterMore {
public:
    explicit TdlgEnterMore(Importer &importer) : importer_(importer) {}

    // "How should these N addresses be processed?" ("How should these addresses be processed?" when
    // the box is empty); lines are the box's non-empty lines.
    static std::string prompt(const std::vector<std::string> &memin);
    static bool okEnabled(const std::vector<std::string> &memin);
    // The dialog's heading after a harvest of a mail folder or of a file folder.
    static std::string folderHeading(size_t count) {
        return "The following " + std::to_string(count) +
               " addresses were retrieved from the specified folder:";
    }
    static std::string fileFolderHeading(size_t count) {
        return "The following " + std::to_string(count) + " addresses were retrieved from your file folder:";
    }

    // OK: the add group must pass the group check (which may ask), a removal by "Group:" needs a
    // group; then the lines are processed with the reason "Manual insertion of addresses", without a
    // summary, acknowledged by AckManualEntries. False when the dialog stays open; on success memin is
    // emptied.
    bool btnOKClick(std::vector<std::string> &memin, EnterAddressesChoice &choice,
                    ImportResult *result = nullptr);

private:
    Importer &importer_;
};

} // namespace orv::views
