// The home-folder rule: --home, $ORVANTIS_HOME, the user's data folder, a portable install, and a
// list left in the program's folder from the time it was the default.
#include "core/app_paths.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orv;
using orv::test::TempDir;

TEST(HomeFolder, ChoosesByTheOrderOfTheRule) {
    TempDir t;
    // A marker file makes "portable" a portable install, and Config/Settings.ini makes "old" hold
    // a list in the program's folder. "plain" has neither.
    t.write("portable/orvantis.portable", "");
    t.write("old/Config/Settings.ini", "");
    std::filesystem::create_directories(t.file("plain"));
    const std::string dataHome = t.file("user/data");
    const std::string userHome = t.file("user");
    struct Case {
        const char *what;
        // Inputs in rule order: the --home option, $ORVANTIS_HOME, XDG_DATA_HOME and the program's
        // folder. The expected home always ends with '/'.
        std::string option, orvantisHome, xdg, program;
        std::string home;
        bool notice;
    } cases[] = {
        {"--home wins", t.file("a"), t.file("b"), dataHome, t.file("portable/"), t.file("a/"), false},
        {"then ORVANTIS_HOME", "", t.file("b"), dataHome, t.file("portable/"), t.file("b/"), false},
        {"then a portable install", "", "", dataHome, t.file("portable/"), t.file("portable/"), false},
        {"then XDG_DATA_HOME", "", "", dataHome, t.file("plain/"), dataHome + "/orvantis/", false},
        {"a relative XDG_DATA_HOME is ignored", "", "", "rel", t.file("plain/"),
         userHome + "/.local/share/orvantis/", false},
        {"else ~/.local/share", "", "", "", t.file("plain/"), userHome + "/.local/share/orvantis/", false},
        {"a list in the old place is still opened", "", "", dataHome, t.file("old/"), t.file("old/"), true},
        {"--home passes over the old place", t.file("c"), "", dataHome, t.file("old/"), t.file("c/"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // userHome is the fallback base for ~/.local/share. Folders such as "a" do not exist
        // beforehand, so the is_directory check shows that chooseHome creates the folder it
        // returns.
        const core::HomeChoice got = core::chooseHome({c.option, c.orvantisHome, c.xdg, userHome, c.program});
        EXPECT_EQ(got.path, c.home);
        EXPECT_EQ(!got.notice.empty(), c.notice);
        EXPECT_TRUE(std::filesystem::is_directory(got.path));
    }
}

TEST(HomeFolder, TheOldPlaceNoticeNamesBothFolders) {
    TempDir t;
    // DB/mailist.DAT also marks an old list. The notice names both the old folder and the data
    // folder that would otherwise have been used.
    t.write("old/DB/mailist.DAT", "");
    const auto got = core::chooseHome({"", "", t.file("data"), t.path(), t.file("old/")});
    EXPECT_NE(got.notice.find(t.file("old/")), std::string::npos);
    EXPECT_NE(got.notice.find(t.file("data/orvantis/")), std::string::npos);
}
