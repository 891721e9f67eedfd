// The list editor's rules and the scans that may follow an edit of the exception or blocked list.
#include "options/list_editing.h"

#include "app/application.h"
#include "core/operator.h"
#include "core/settings_files.h"
#include "core/text.h"
#include "views/import.h"
#include "views/whole_list_commands.h"

#include <algorithm>
#include <utility>

namespace orv::options {

namespace {
using core::Answer;
using core::BoxKind;
using core::Buttons;

// Shown by convertRefused once for each line that holds a comma, however many it holds.
const char *kCommaNotice = "An entry contains a comma.  The comma character is not supported and will be "
                           "converted to an underscore character (_)";
const char *kSpaceNotice = "An entry contains a space.  The space character is not supported and will be "
                           "converted to an underscore character (_)";

// A refused character in the line: the notice, then the line dropped (false) or the character replaced.
bool convertRefused(std::string &line, char refused, const char *notice, core::Operator &op) {
    // A line without the character passes unchanged and asks nothing.
    if (line.find(refused) == std::string::npos)
        return true;
    // Cancel drops the whole line; OK replaces every occurrence, e.g. "a,b,c" becomes "a_b_c".
    if (op.messageBox(BoxKind::Information, Buttons::OkCancel, notice) == Answer::Cancel)
        return false;
    std::replace(line.begin(), line.end(), refused, '_');
    return true;
}
} // namespace

ListEditRules listEditRules(EditedList list) {
    // Groups are lowered and refuse commas, exceptions and blocked addresses are lowered, the word
    // lists raised; FailurePhrases keeps default rules. No case here sets refuseSpaces.
    switch (list) {
    case EditedList::Groups:
        return {.lowerCase = true, .refuseCommas = true};
    case EditedList::Exceptions:
    case EditedList::Blocked:
        return {.lowerCase = true};
    case EditedList::SubscribeWords:
    case EditedList::UnsubscribeWords:
    case EditedList::ChangeWords:
        return {.upperCase = true};
    case EditedList::FailurePhrases:
        break;
    }
    return {};
}

std::vector<std::string> editedListItems(const std::vector<std::string> &lines, const ListEditRules &rules,
                                         core::Operator &op) {
    std::vector<std::string> items;
    // Taken by value so the edits to a line leave the caller's lines untouched.
    for (std::string line : lines) {
        // Strips one trailing CR of CRLF text so "x\r" and "x" become the same entry; a line left
        // empty is skipped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Commas are handled before spaces, so a line with both can bring two notices, and a
        // Cancel at either drops it.
        if (rules.refuseCommas && !convertRefused(line, ',', kCommaNotice, op))
            continue;
        if (rules.refuseSpaces && !convertRefused(line, ' ', kSpaceNotice, op))
            continue;
        // Case is folded before the duplicate test: with lowerCase, "Foo" and "foo" collapse to
        // one "foo". lowerCase wins if both are set.
        if (rules.lowerCase)
            line = core::lowerAscii(line);
        else if (rules.upperCase)
            line = core::upperAscii(line);
        // The first occurrence is kept; later duplicates are dropped by a linear search.
        if (std::find(items.begin(), items.end(), line) == items.end())
            items.push_back(std::move(line));
    }
    core::sortListItems(items);
    return items;
}

// Returns 0 when nothing is scanned, otherwise what ScanDBForExceptions returns.
int afterExceptionsEdited(app::Application &app, const std::vector<std::string> &exceptions) {
    // An empty list or no loaded entries skips the question entirely.
    if (exceptions.empty() || !app.entries)
        return 0;
    if (app.op.messageBox(BoxKind::Confirmation, Buttons::YesNo,
                          "You have changed your exceptions list.  Do you want to scan your list now to "
                          "ensure these exceptions do not exist?") != Answer::Yes)
        return 0;
    // The scan reads the exception list of the settings: the edited one, until the dialog's OK or
    // Cancel decides what is kept.
    std::vector<std::string> saved = std::exchange(app.settings.Except, exceptions);
    // The destructor puts the saved list back on every exit, including an exception thrown from
    // the scan; it is declared after saved, so it runs while saved still exists.
    struct Restore {
        std::vector<std::string> &list, &saved;
        ~Restore() { list = std::move(saved); }
    } restore{app.settings.Except, saved};
    views::WholeListCommands commands(*app.entries, app.progress);
    // Lets the scan save through the application.
    commands.SaveDatabase = [&app] { app.saveDatabase(); };
    return commands.ScanDBForExceptions();
}

void afterBlockedEdited(app::Application &app, const std::vector<std::string> &blocked) {
    if (blocked.empty() || !app.entries)
        return;
    if (app.op.messageBox(BoxKind::Confirmation, Buttons::YesNo,
                          "You have changed your blocked addresses list.  Do you want to scan your list now "
                          "to ensure these addresses do not exist?") != Answer::Yes)
        return;
    views::Importer importer(*app.entries, app.progress);
    importer.SaveDatabase = [&app] { app.saveDatabase(); };
    // The importer is run on the blocked list with add off, no acknowledgement, no summary and no
    // splitting, under a reason naming the removal.
    views::ImportOptions options;
    options.add = false;
    options.acknowledge = false;
    options.showSummary = false;
    options.reason = "Removal of Blocked addresses";
    options.split = false;
    importer.Importfile(blocked, options);
}

bool buildGroupList(app::Application &app, std::vector<std::string> &groups) {
    const Answer clear = app.op.messageBox(
        BoxKind::Confirmation, Buttons::YesNoCancel,
        "This process will add all the groups in your current database to your group list.\r\n\r\nDo you "
        "want to clear the entries currently in your group list?");
    // Yes clears, No merges into the current list, Cancel stops; a closed database also stops,
    // after the question was asked, and groups stays untouched.
    if (clear == Answer::Cancel || !app.db.DatabaseOpen)
        return false;
    // A working copy: groups is replaced only when the whole scan succeeds.
    std::vector<std::string> found = clear == Answer::Yes ? std::vector<std::string>{} : groups;
    core::ProgressGuard guard(app.progress);
    try {
        // This local list shadows the groups parameter inside the try; the loop walks the
        // database's groups.
        const std::vector<std::string> groups = app.db.store().entryGroups();
        const int total = static_cast<int>(groups.size());
        int n = 0;
        for (const std::string &g : groups) {
            app.progress.showprogress(true, ++n, total, "Checking for Exceptions", true, true);
            // Cancelling returns false with the caller's list unchanged.
            if (app.progress.CancelledInWindow())
                return false;
            const std::string group = core::lowerAscii(g);
            // Groups are lowered first; empty ones or ones holding control characters are skipped.
            if (group.empty() || core::hasControlChars(group))
                continue;
            // Compared through sameText, since entries kept after No may not be lowered.
            if (std::none_of(found.begin(), found.end(),
                             [&](const std::string &f) { return core::sameText(f, group); }))
                found.push_back(group);
        }
    } catch (const std::exception &e) {
        // Any error from the store ends with its message and false, leaving the list unchanged.
        app.op.messageBox(BoxKind::Plain, Buttons::Ok, std::string("Error finding groups: ") + e.what());
        return false;
    }
    // Sorted as the editor sorts, then moved into the caller's list.
    core::sortListItems(found);
    groups = std::move(found);
    return true;
}

} // namespace orv::options
