// Whole-list commands as set-based statements where the result equals the row-by-row walk; the
// exception scan walks in chunks so that Cancel can stop it between entries.
#include "views/whole_list_commands.h"

#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/list_store.h"

#include "core/logs.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/text.h"

#include <algorithm>

namespace orv::views {

using core::Answer;
using core::BoxKind;
using core::Buttons;

// Any exception from the store shows the message and returns false, and the view is not
// re-applied.
bool WholeListCommands::ResetBounceCountforallEntries1Click() {
    auto &s = ops_.services();
    try {
        // Entries at 0 already are left alone: the same result without rewriting every row.
        s.db->store().applyFlagToAll(listdb::FlagChange::ResetBounces);
    } catch (const std::exception &) {
        s.op.messageBox(BoxKind::Error, Buttons::Ok, "Error resetting bounce counts!");
        return false;
    }
    // reapplyView is optional and is skipped when unset. The same holds for SaveDatabase in every
    // command.
    if (reapplyView)
        reapplyView();
    return true;
}

bool WholeListCommands::DeleteAllEntries1Click() {
    auto &s = ops_.services();
    if (!s.op.confirm(
            "This will delete all the entries in mailing list!  Are you sure you want to continue?"))
        return false;
    // SaveDatabase runs inside the try, so a failed save gets the same message and returns false.
    // In that case the entries may already be gone and the view is not re-applied.
    try {
        s.db->store().deleteAllEntries();
        if (SaveDatabase)
            SaveDatabase();
    } catch (const std::exception &e) {
        s.op.messageBox(BoxKind::Error, Buttons::Ok, std::string("Error empying your table: ") + e.what());
        return false;
    }
    if (reapplyView)
        reapplyView();
    return true;
}

bool WholeListCommands::MergeAllCategories1Click() {
    auto &s = ops_.services();
    if (s.op.messageBox(
            BoxKind::Confirmation, Buttons::OkCancel,
            "This process will convert all of your groups to the 'Default' group and remove all "
            "duplicate e-mail addresses.  It is recommended that you perform a back-up before using "
            "this feature!") != Answer::Ok)
        return false;
    if (!s.op.confirm("Are you sure you have backed up and are ready to continue?"))
        return false;
    // The inner block ends the guard's lifetime before the database is saved and the view
    // re-applied.
    bool done = false;
    {
        core::ProgressGuard guard(progress_);
        // The total is counted before merging. Progress jumps from 0 to total because the merge is
        // a single store call.
        const int total = static_cast<int>(s.db->countEntries());
        progress_.showprogress(true, 0, total, "Merging Entries");
        try {
            s.db->store().mergeAllGroups();
            done = true;
            progress_.showprogress(true, total, total, "Merging Entries");
        } catch (const std::exception &) {
            // Nothing was changed (the statements run as one transaction), so either answer ends here.
            s.op.messageBox(BoxKind::Warning, Buttons::YesNo,
                            "An error was encountered while processing.  Do you want to continue?");
        }
    }
    if (!done)
        return false;
    if (SaveDatabase)
        SaveDatabase();
    if (reapplyView)
        reapplyView();
    return true;
}

int WholeListCommands::ScanDBForExceptions() {
    auto &s = ops_.services();
    std::vector<std::string> exceptions;
    // Empty exception texts are dropped before the scan.
    for (const auto &e : s.settings->Except)
        if (!e.empty())
            exceptions.push_back(e);
    int deleted = 0;
    listdb::ListStore &store = s.db->store();
    core::ProgressGuard guard(progress_);
    try {
        const int total = static_cast<int>(s.db->countEntries());
        // Keyset paging: each chunk asks for up to 4096 entries after the last Index seen.
        // Deleting hits between chunks therefore never shifts the rows still to be read.
        std::int64_t after = -1;
        int seen = 0;
        bool cancelled = false;
        progress_.showprogress(true, 0, total, "Checking for Exceptions", true, true);
        while (!cancelled && !progress_.CancelledInWindow()) {
            const std::vector<listdb::EntryHead> chunk = store.entriesAfter(after, 4096);
            std::vector<const listdb::EntryHead *> hits;
            for (const listdb::EntryHead &e : chunk) {
                after = e.index;
                ++seen;
                if (std::any_of(exceptions.begin(), exceptions.end(),
                                [&](const std::string &x) { return core::ContainsText(x, e.item); }))
                    hits.push_back(&e);
                // Every 1000 entries, progress is updated and Cancel is checked. On a cancel the
                // loop breaks mid-chunk, but the hits found so far in that chunk are still deleted
                // below.
                if (seen % 1000 == 0) {
                    progress_.showprogress(true, seen, total, "Checking for Exceptions", true, true);
                    if (progress_.CancelledInWindow()) {
                        cancelled = true; // stop after this entry
                        break;
                    }
                }
            }
            // Deletion waits until the chunk has been scanned. The hits point into chunk, which
            // stays alive until this iteration ends.
            if (!hits.empty()) {
                std::vector<std::int64_t> gone;
                for (const listdb::EntryHead *h : hits) {
                    if (s.logs)
                        s.logs->AddToErrorsList(core::ErrorKind::Add, h->item, h->category);
                    gone.push_back(h->index);
                }
                store.deleteEntries(gone);
                deleted += static_cast<int>(gone.size());
            }
            // An empty chunk means the end of the list. The check comes after deletion, so the
            // last real chunk's hits are always handled.
            if (chunk.empty())
                break;
        }
    } catch (const std::exception &e) {
        // Chunks deleted before the error stay deleted, and their count is still returned.
        s.op.messageBox(BoxKind::Error, Buttons::Ok, std::string("Error clearing exceptions: ") + e.what());
    }
    return deleted;
}

} // namespace orv::views
