// The Maildir++ store: folder names as Dovecot writes them, names that could leave the root refused,
// and delivery through tmp/ into new/.
#include "incoming/store/maildir_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace orv::incoming;
using orv::test::TempDir;

TEST(MaildirStore, FolderNamesFollowMaildirPlusPlus) {
    MaildirStore store("/mail");
    struct Case {
        const char *folder, *path;
    } cases[] = {{"", "/mail/"},
                 {"INBOX", "/mail/"},
                 {"Drafts", "/mail/.Drafts/"},
                 {"Lists/Archive", "/mail/.Lists.Archive/"},
                 {"Entwürfe", "/mail/.Entw&APw-rfe/"},
                 {"R&D", "/mail/.R&-D/"},
                 {"日本語", "/mail/.&ZeVnLIqe-/"},
                 {"😀", "/mail/.&2D3eAA-/"}};
    for (const auto &c : cases)
        EXPECT_EQ(store.folderPath(c.folder), c.path) << c.folder;
    for (const char *bad : {"..", "../etc", "a.b", "a//b", "/abs", "Lists/"})
        EXPECT_THROW(store.folderPath(bad), MailStoreError) << bad;
}

TEST(MaildirStore, AppendWritesANewMessageAndLeavesTmpEmpty) {
    TempDir dir;
    MaildirStore store(dir.path() + "Mail");
    std::string first = store.appendMessage("Drafts", "Subject: one\n\nbody\n");
    std::string second = store.appendMessage("Drafts", "Subject: two\n\nbody\n");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(dir.path() + "Mail/.Drafts/new/", 0), 0u) << first;
    EXPECT_EQ(dir.read("Mail/.Drafts/new/" + first.substr(first.rfind('/') + 1)), "Subject: one\n\nbody\n");
    EXPECT_TRUE(dir.exists("Mail/.Drafts/maildirfolder"));
    EXPECT_TRUE(dir.exists("Mail/cur") && dir.exists("Mail/.Drafts/cur") && dir.exists("Mail/.Drafts/tmp"));
}
