// "//" folder paths, their navigation and the chooser's folder tree.
#include "store/folder_paths.h"

#include "core/operator.h"
#include "core/text.h"

namespace orv::store {

namespace {

std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

std::string folderPathOf(const std::string &storeName, const std::string &folder) {
    std::string path = storeName + "//";
    for (char c : folder.empty() ? std::string("INBOX") : folder)
        path += c == '/' ? std::string("//") : std::string(1, c);
    return path;
}

bool NavigateToOLFolder(MailStore &store, const std::string &storeName, const std::string &path,
                        std::string &lastName, std::string &folder, core::Operator *op) {
    std::vector<std::string> names = core::SplitToList(path, "//", false, false);
    auto fail = [&](const std::string &name) {
        if (op)
            op->messageBox(core::BoxKind::Warning, core::Buttons::Ok,
                           "The folder, " + name + ", could not be opened");
        return false;
    };
    folder.clear();
    lastName.clear();
    if (names.empty())
        return fail(path);
    if (upper(names[0]) != upper(storeName))
        return fail(names[0]);
    lastName = names[0];
    std::vector<StoreFolder> all = store.folders();
    std::string current;
    for (size_t i = 1; i < names.size(); ++i) {
        std::string next = current.empty() ? names[i] : current + "/" + names[i];
        if (current.empty() && upper(names[i]) == "INBOX")
            next = "INBOX";
        bool found = false;
        for (const StoreFolder &f : all)
            found = found || f.folder == next;
        if (!found)
            return fail(names[i]);
        current = next;
        lastName = names[i];
    }
    folder = current.empty() ? "INBOX" : current;
    return true;
}

int folderIcon(const std::string &name, bool isStore) {
    if (isStore)
        return 0;
    std::string n = upper(name);
    if (!n.empty() && n.back() == '*')
        return 2;
    if (n == "CONTACTS")
        return 2;
    if (n == "SENT ITEMS")
        return 10;
    if (n == "CALENDAR")
        return 1;
    if (n.find("DELETED") != std::string::npos)
        return 3;
    if (n == "DRAFTS")
        return 4;
    if (n == "JOURNAL")
        return 5;
    if (n == "NOTES")
        return 6;
    if (n == "TASKS")
        return 7;
    if (n == "INBOX")
        return 8;
    if (n == "OUTBOX")
        return 9;
    return 11;
}

std::vector<FolderNode> folderTree(MailStore &store, const std::string &storeName) {
    std::vector<FolderNode> out;
    out.push_back({storeName, storeName, 0, folderIcon(storeName, true), false});
    for (const StoreFolder &f : store.folders()) {
        FolderNode node;
        node.path = folderPathOf(storeName, f.folder);
        size_t slash = f.folder.rfind('/');
        node.name = f.folder.substr(slash == std::string::npos ? 0 : slash + 1) + (f.contacts ? "*" : "");
        node.depth = 1;
        for (char c : f.folder)
            node.depth += c == '/';
        node.icon = folderIcon(node.name, false);
        node.contacts = f.contacts;
        out.push_back(node);
    }
    return out;
}

bool folderSelectable(const FolderNode &node) {
    if (node.depth == 0 || node.contacts)
        return false;
    std::string n = upper(node.name);
    return n != "CALENDAR" && n != "JOURNAL" && n != "NOTES" && n != "TASKS";
}

} // namespace orv::store
