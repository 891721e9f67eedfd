// Commands on the whole list: reset every bounce count, delete every entry, merge all groups into
// "Default", and the clean-up of entries that match the exception list.
#pragma once

#include <functional>

namespace orv::core {
class Progress;
}
namespace orv::listdb {
class EntryOperations;
}

namespace orv::views {

using listdb::EntryOperations;

class WholeListCommands {
public:
    WholeListCommands(EntryOperations &ops, core::Progress &progress) : ops_(ops), progress_(progress) {}

    // Flushes the database and its side files (Cats.txt, DBInfo.ddt).
    std::function<void()> SaveDatabase;
    // Re-applies the list view after the list changed.
    std::function<void()> reapplyView;

    // Every entry's bounce count to 0 (LastBounce kept). False after the error message.
    bool ResetBounceCountforallEntries1Click();
    // Empties the list after the question. False when declined or failed.
    bool DeleteAllEntries1Click();
    // After both questions, leaves one entry per address, in the group "Default". False when
    // declined or failed.
    bool MergeAllCategories1Click();
    // Deletes (and puts on the error list) every entry whose address contains an exception text,
    // letter case ignored. Returns the number deleted; Cancel keeps what was done so far.
    int ScanDBForExceptions();

private:
    EntryOperations &ops_;
    core::Progress &progress_;
};

} // namespace orv::views
