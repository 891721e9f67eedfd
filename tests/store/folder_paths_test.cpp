// "//" folder paths: navigation with its warning, the chooser's tree, icons and selectable nodes.
#include "store/folder_paths.h"
#include "store/maildir_store.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace orv::store;
using orv::test::TempDir;

namespace {
// Appending creates the three mail folders. The .vcf file makes Contacts a contacts folder, which
// the tree marks with "*".
struct Fixture {
    TempDir dir;
    MaildirStore store{dir.path() + "Mail"};
    Fixture() {
        store.appendMessage("INBOX", "Subject: x\n\n");
        store.appendMessage("Lists/Archive", "Subject: x\n\n");
        store.appendMessage("Sent Items", "Subject: x\n\n");
        dir.write("Mail/.Contacts/a.vcf", "BEGIN:VCARD\r\nEND:VCARD\r\n");
    }
};
} // namespace

// Names match in any case ("mail//inbox" finds INBOX). The root name alone means INBOX, and empty
// segments from doubled slashes are skipped. On a missing name, folder stays empty, last keeps the
// deepest name found, and a single warning names only the first missing segment.
TEST(FolderPaths, NavigateFindsFoldersAndWarnsOnTheFirstMissingName) {
    Fixture f;
    struct Case {
        const char *path;
        bool ok;
        const char *folder, *last, *warning;
    } cases[] = {
        {"Mail//Lists//Archive", true, "Lists/Archive", "Archive", nullptr},
        {"mail//inbox", true, "INBOX", "inbox", nullptr},
        {"Mail", true, "INBOX", "Mail", nullptr},
        {"//Mail////Lists//", true, "Lists", "Lists", nullptr},
        {"Mail//Lists//Gone//Deeper", false, "", "Lists", "The folder, Gone, could not be opened"},
        {"Other//Lists", false, "", "", "The folder, Other, could not be opened"},
    };
    for (const auto &c : cases) {
        orv::test::ScriptedOperator op;
        if (c.warning)
            op.expect(orv::test::BoxKind::Warning, orv::test::Buttons::Ok, c.warning, orv::test::Answer::Ok);
        std::string last, folder;
        // The path's first segment must match the root name "Mail"; "Other" fails there with last
        // still empty.
        EXPECT_EQ(NavigateToOLFolder(f.store, "Mail", c.path, last, folder, &op), c.ok) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(last, c.last) << c.path;
        op.verifyDone();
    }
}

TEST(FolderPaths, TreeHasPathsIconsAndSelectableNodes) {
    Fixture f;
    std::vector<std::string> got;
    for (const FolderNode &n : folderTree(f.store, "Mail"))
        got.push_back(n.path + "|" + n.name + "|" + std::to_string(n.depth) + "|" + std::to_string(n.icon) +
                      "|" + (folderSelectable(n) ? "y" : "n"));
    // Each entry is path|name|depth|icon|selectable. The root and Contacts cannot be chosen, while
    // INBOX (8), Sent Items (10) and plain folders (11) can.
    EXPECT_EQ(got, (std::vector<std::string>{"Mail|Mail|0|0|n", "Mail//Contacts|Contacts*|1|2|n",
                                             "Mail//INBOX|INBOX|1|8|y", "Mail//Lists|Lists|1|11|y",
                                             "Mail//Lists//Archive|Archive|2|11|y",
                                             "Mail//Sent Items|Sent Items|1|10|y"}));
    struct Icon {
        const char *name;
        int icon;
    } icons[] = {{"contacts", 2}, {"Calendar", 1}, {"Deleted Items", 3}, {"Drafts", 4}, {"Journal", 5},
                 {"notes", 6},    {"Tasks", 7},    {"Outbox", 9},        {"Other", 11}};
    // Icons are matched in any case ("contacts", "notes"), and an unknown name gets 11.
    for (const auto &i : icons)
        EXPECT_EQ(folderIcon(i.name, false), i.icon) << i.name;
    // A Tasks node with icon 7 cannot be selected.
    EXPECT_FALSE(folderSelectable({"Mail//Tasks", "tasks", 1, 7, false}));
}
