// Folders named by path: the store's name and the folder names below it joined by "//"
// ("Mail//Lists//Archive"), as the settings hold them and the folder chooser shows them.
#pragma once

#include "store/mail_store.h"

#include <string>
#include <vector>

namespace orv::core {
class Operator;
}

namespace orv::store {

// The "//" path of a store folder ("Lists/Archive" -> "Mail//Lists//Archive").
std::string folderPathOf(const std::string &storeName, const std::string &folder);

// Finds the folder of a "//" path (empty pieces skipped). The first name is the store's (letter case
// aside); a path of the store alone stands for its top folder, the inbox. lastName is the last name
// met. A name that cannot be opened is shown as "The folder, NAME, could not be opened" (warning)
// when an operator is given, and the answer is false.
bool NavigateToOLFolder(MailStore &store, const std::string &storeName, const std::string &path,
                        std::string &lastName, std::string &folder, core::Operator *op);

// One node of the folder tree the chooser shows: its "//" path, its display name ("*" appended for a
// contacts folder), its depth (0 the store) and its icon number.
struct FolderNode {
    std::string path, name;
    int depth = 0;
    int icon = 0;
    bool contacts = false;
};
std::vector<FolderNode> folderTree(MailStore &store, const std::string &storeName);

// The chooser's icon of a node, by its upper-cased name: store 0, contacts 2, SENT ITEMS 10,
// CALENDAR 1, names with DELETED 3, DRAFTS 4, JOURNAL 5, NOTES 6, TASKS 7, INBOX 8, OUTBOX 9, others 11.
int folderIcon(const std::string &name, bool isStore);

// Whether the chooser accepts the node: a folder below the store, not named Calendar, Journal, Notes
// or Tasks (any letter case), not a contacts folder.
bool folderSelectable(const FolderNode &node);

} // namespace orv::store
