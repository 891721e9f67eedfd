// The selection commands: each row in selection order, with progress and a per-row error message
// that lets the loop go on.
#include "views/selection_commands.h"

#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/list_store.h"

#include "core/address.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/text.h"

#include <cctype>
#include <optional>
#include <stdexcept>

namespace orv::views {

using core::BoxKind;
using core::Buttons;
using core::lowerAscii;

// Returns false on an empty selection (after a beep) or when the group prompt is cancelled, else
// true, even when some rows failed. Each row is moved on its own, and an error message for one row
// lets the loop go on to the next.
bool SelectionCommands::mkChangeCategoryClick(const Selection &rows, const std::string &currentGroup) {
    auto &s = ops_.services();
    if (rows.empty()) {
        s.op.beep();
        return false;
    }
    std::string group;
    if (!ops_.groups().GetGroup("Please enter a group for these " + std::to_string(rows.size()) + " entries",
                                currentGroup, group, true))
        return false;
    core::ProgressGuard guard(progress_);
    listdb::ListStore &store = s.db->store();
    int n = 0;
    for (std::int64_t index : rows) {
        progress_.showprogress(true, ++n, static_cast<int>(rows.size()), "Setting group to " + group);
        try {
            auto row = store.entryHead(index);
            // A row deleted since the selection was made, or already in the group (letter case
            // ignored by sameText), is skipped without a write.
            if (!row || core::sameText(row->category, group))
                continue;
            store.moveToGroup(index, row->item, group);
        } catch (const std::exception &) {
            s.op.messageBox(BoxKind::Error, Buttons::Ok, "Error changing category!");
        }
    }
    if (reapplyView)
        reapplyView();
    return true;
}

// Deletes the whole selection in one store call after the user confirms. The count returned is the
// selection's size, not a number reported by the store.
int SelectionCommands::mkDeleteClick(const Selection &rows) {
    auto &s = ops_.services();
    if (rows.empty()) {
        s.op.beep();
        return 0;
    }
    if (!s.op.confirm("Are you sure you want to delete the " + std::to_string(rows.size()) +
                      " selected entries?"))
        return 0;
    s.db->store().deleteEntries(rows);
    if (reapplyView)
        reapplyView();
    return static_cast<int>(rows.size());
}

// Moves rows one at a time. The address goes onto the never list in lower case before its entry is
// deleted, and the count returned is the number of rows that got through both steps.
int SelectionCommands::mkaddtoneverClick(const Selection &rows) {
    auto &s = ops_.services();
    if (rows.empty()) {
        s.op.beep();
        return 0;
    }
    if (!s.op.confirm("Are you sure you want to move the " + std::to_string(rows.size()) +
                      " selected entries to your never send list?"))
        return 0;
    core::ProgressGuard guard(progress_);
    listdb::ListStore &store = s.db->store();
    int moved = 0, n = 0;
    for (std::int64_t index : rows) {
        try {
            auto row = store.entryHead(index);
            // Progress is shown before the row is checked, so a missing entry still advances the
            // bar, with an empty address in the caption.
            progress_.showprogress(true, ++n, static_cast<int>(rows.size()),
                                   "Moving Record, " + (row ? row->item : std::string()));
            if (!row)
                throw std::runtime_error("no such entry");
            s.settings->Never.push_back(lowerAscii(row->item));
            store.deleteEntry(index);
            ++moved;
        } catch (const std::exception &) {
            s.op.messageBox(BoxKind::Error, Buttons::Ok, "Error moving record!");
        }
    }
    return moved;
}

void SelectionCommands::BatchProcess(BatchOperation operation, const Selection &rows,
                                     std::vector<std::string> *scratch) {
    // kCaptions is indexed directly by the operation's number, so its order must follow
    // BatchOperation's, ending with the copy.
    static const char *kCaptions[] = {"",
                                      "Resetting Bounce Count",
                                      "Enabling Sending Rights",
                                      "Disabling Sending Rights",
                                      "Setting as Viewed",
                                      "Setting the Tag",
                                      "Clearing the Tag",
                                      "Copying selection to clipboard"};
    // An unknown operation throws before the empty-selection check, so it fails even with no rows.
    if (operation < BatchResetBounces || operation > BatchCopy)
        throw std::invalid_argument("unknown batch operation " + std::to_string(operation));
    auto &s = ops_.services();
    if (rows.empty()) {
        s.op.beep();
        return;
    }
    // The view is re-applied at the end, after a failure too: a row that no longer passes the filter
    // leaves the list.
    try {
        // On any exception the view is re-applied and the same exception is rethrown to the
        // caller.
        runBatch(operation, kCaptions[operation], rows, scratch);
    } catch (...) {
        if (reapplyView)
            reapplyView();
        throw;
    }
    if (reapplyView)
        reapplyView();
}

void SelectionCommands::runBatch(BatchOperation operation, const std::string &caption, const Selection &rows,
                                 std::vector<std::string> *scratch) {
    auto &s = ops_.services();
    listdb::ListStore &store = s.db->store();
    core::ProgressGuard guard(progress_);
    // The batch numbers after the copy follow FlagChange's order.
    const auto change = static_cast<listdb::FlagChange>(operation - BatchResetBounces);
    // One request: other programs' requests wait for the batch, a row that fails undoes only itself.
    auto tx = store.beginRequest();
    // Commits only when beginRequest returned a request. It is called before each throw, so the
    // rows already changed keep their change.
    const auto commitDone = [&tx] {
        if (tx)
            tx->commit();
    };
    int n = 0, lastPercent = -1;
    const int count = static_cast<int>(rows.size());
    for (std::int64_t index : rows) {
        std::optional<listdb::EntryHead> row;
        // For a copy, a row that can no longer be read stops the whole batch.
        if (operation == BatchCopy && !(row = store.entryHead(index))) {
            commitDone(); // the rows done so far keep their change
            throw std::runtime_error("Cannot locate node");
        }
        ++n;
        // Progress is redrawn only when the percent changes, unless there are fewer than 200 rows.
        // For example, with 1000 rows, n=5 and n=9 both give 0%, so only the first of them
        // redraws; about 100 redraws happen in all.
        int percent = static_cast<int>(static_cast<long long>(n) * 100 / count);
        if (percent != lastPercent || count < 200) {
            progress_.showprogress(true, n, count, caption);
            lastPercent = percent;
        }
        if (operation == BatchCopy) {
            if (scratch)
                scratch->push_back(core::FormatNameAndAddress(row->name, row->item));
            continue;
        }
        bool found = true;
        try {
            // If applyFlag throws, a message is shown and found stays true, so the loop goes on. A
            // false return means the entry was not found, which commits and then stops the batch.
            found = store.applyFlag(change, index);
        } catch (const std::exception &) {
            s.op.messageBox(BoxKind::Plain, Buttons::Ok, "Error Encountered " + caption);
        }
        if (!found) {
            commitDone();
            throw std::runtime_error("Cannot locate node");
        }
    }
    // The whole batch is committed once, after the last row.
    commitDone();
}

} // namespace orv::views
