// The list editor of the options dialog ("Edit Entries"): how each list's typed lines become its
// items, and what follows a confirmed edit of the exception and blocked-address lists.
#pragma once

#include <string>
#include <vector>

namespace orv::core {
class Operator;
}
namespace orv::app {
class Application;
}

namespace orv::options {

// The lists the editor edits.
enum class EditedList {
    Groups,
    Exceptions,
    Blocked,
    SubscribeWords,
    UnsubscribeWords,
    ChangeWords,
    FailurePhrases
};

// EditEntries' arguments for a list.
struct ListEditRules {
    bool lowerCase = false, upperCase = false;
    bool refuseCommas = false, refuseSpaces = false; // converted to "_" after a notice
};
ListEditRules listEditRules(EditedList list);

// The editor's lines after OK: empty lines skipped; a refused comma (or space) noticed, the line
// dropped on Cancel or the character replaced by "_" on OK; the letter case of the list applied; then
// sorted as the list boxes sort, exact duplicates once.
std::vector<std::string> editedListItems(const std::vector<std::string> &lines, const ListEditRules &rules,
                                         core::Operator &op);

// After a confirmed edit of the exception list: when it is not empty, the question whether to scan
// the list now; Yes deletes every entry holding an exception (each on the error list). Returns the
// number deleted (0 after No or without an open list).
int afterExceptionsEdited(app::Application &app, const std::vector<std::string> &exceptions);
// After a confirmed edit of the blocked list: when it is not empty, the question whether to remove the
// blocked addresses now; Yes removes each from the list as a manual request with the usual logging.
void afterBlockedEdited(app::Application &app, const std::vector<std::string> &blocked);

} // namespace orv::options

namespace orv::options {

// "Add all Groups in current database": asks whether to clear the group list first (Yes/No/Cancel),
// then adds every entry's group in lower case to groups, with the progress window ("Checking for
// Exceptions") and its Cancel. False when the operator cancelled (groups as they were); an error is
// shown as "Error finding groups: " and its text.
bool buildGroupList(app::Application &app, std::vector<std::string> &groups);

} // namespace orv::options
