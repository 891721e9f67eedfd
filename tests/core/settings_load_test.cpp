// Loading settings: defaults without Settings.ini, the reading rules of single keys, list files,
// the old-installation fallback, the web-site reminder and the loading failure.
#include "core/settings.h"
#include "core/settings_keys.h"
#include "support/settings_home.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace orv;
using core::AfterProcessAction;
using core::ForwardTarget;

namespace {
// A home whose settings store is made at once (a test may preset it before loading).
struct Home : test::SettingsHome {
    // Each Home makes its store at once with 46000.5 as the current time; the whole-day part,
    // 46000, is what the site reminder records as today.
    std::unique_ptr<core::Settings> settings = make(46000.5);
    // Loads into the preset store, expects success and hands the store back for checks.
    core::Settings &load() {
        EXPECT_TRUE(settings->Loadentries(op));
        return *settings;
    }
};
// The design lists of a store, by file.
std::vector<std::pair<const char *, std::vector<std::string>>> lists(const core::Settings &s) {
    return {{"SubAck", s.SubAck},     {"UnSubAck", s.UnSubAck},   {"Except", s.Except},
            {"Remstr", s.Remstr},     {"Modifystr", s.Modifystr}, {"Addstr", s.Addstr},
            {"WebForms", s.WebForms}, {"Signature", s.Signature}, {"FwdSignature", s.FwdSignature},
            {"Never", s.Never},       {"Failed", s.Failed},       {"Confirm", s.Confirm}};
}
} // namespace

// Without Settings.ini every key and list keeps its default and the set-up wizard runs; the
// defaults written by the first save read back as the same values (a default written in a form its
// reading rule does not take back would change at the second start).
TEST(SettingsLoad, DefaultsWithoutSettingsFileSurviveTheFirstSave) {
    const core::Settings &defaults = core::defaultSettings();
    auto sameAsDefaults = [&](const core::Settings &s, const char *when) {
        SCOPED_TRACE(when);
        for (const auto &k : core::settingKeys()) {
            if (std::string(k.name) == "LastSiteVisit") // recorded at every start
                continue;
            // Each key's getter, read from both stores, must agree; a mismatch is reported by
            // section and name.
            EXPECT_EQ(k.get(s), k.get(defaults)) << k.section << "." << k.name;
        }
        auto want = lists(defaults);
        auto got = lists(s);
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(got[i].second, want[i].second) << want[i].first;
        // Cats is checked on its own: its default is the single entry default.
        EXPECT_EQ(s.Cats, std::vector<std::string>{"default"});
    };
    Home h;
    int wizard = 0;
    h.settings->SetUpWizard.add([&] { ++wizard; });
    sameAsDefaults(h.load(), "first start");
    EXPECT_EQ(wizard, 1);
    // The first save writes every default to Settings.ini, and the second store below reads that
    // file back.
    ASSERT_TRUE(h.settings->SaveEntries(h.op));

    auto second = h.make(46000.5);
    second->SetUpWizard.add([&] { ++wizard; });
    ASSERT_TRUE(second->Loadentries(h.op));
    // The database section, read on its own, must also give the defaults.
    second->LoadDatabaseSection();
    sameAsDefaults(*second, "after the first save");
    EXPECT_EQ(wizard, 2); // again, as long as no mail software is chosen
    // Neither start showed any message box.
    EXPECT_TRUE(h.op.boxes().empty());
}

TEST(SettingsLoad, SingleKeyReadingRules) {
    struct Case {
        const char *ini;
        std::function<void(const core::Settings &)> check;
    };
    // Each case is loaded into a fresh home holding only its text, and check runs on the loaded
    // store.
    const Case cases[] = {
        {"BounceMax=0",
         [](auto &s) {
             EXPECT_EQ(s.BounceMax, 0);
             // 0 is stored as read, but the spin box shows 10 for it.
             EXPECT_EQ(s.BounceMaxSpin(), 10);
         }},
        {"BounceMax=abc", [](auto &s) { EXPECT_EQ(s.BounceMax, 10); }},
        {"AfterProcess=move", [](auto &s) { EXPECT_EQ(s.AfterProcess, AfterProcessAction::Delete); }},
        {"MoveFolder=Mail//Done\nAfterProcess=move",
         [](auto &s) { EXPECT_EQ(s.AfterProcess, AfterProcessAction::Move); }},
        {"AfterProcess=markread", [](auto &s) { EXPECT_EQ(s.AfterProcess, AfterProcessAction::MarkRead); }},
        {"MoveFolder=X\nAfterProcess=Move\nProcessAsUnread=TRUE",
         [](auto &s) { EXPECT_EQ(s.AfterProcess, AfterProcessAction::MarkRead); }},
        {"ForwardToWhom=sender", [](auto &s) { EXPECT_EQ(s.ForwardToWhom, ForwardTarget::Sender); }},
        {"ForwardToWhom=ALL", [](auto &s) { EXPECT_EQ(s.ForwardToWhom, ForwardTarget::All); }},
        {"ForwardToWhom=Email", [](auto &s) { EXPECT_EQ(s.ForwardToWhom, ForwardTarget::Email); }},
        {"ForwardToWhom=Group", [](auto &s) { EXPECT_EQ(s.ForwardToWhom, ForwardTarget::Subject); }},
        {"FailedMail=True\nSendLog=TRUE\nReadReceipt=true",
         [](auto &s) { EXPECT_TRUE(s.FailedMail && s.SendLog && s.ReadReceipt && s.RemoveComplainers); }},
        {"RemoveComplainers=False", [](auto &s) { EXPECT_FALSE(s.RemoveComplainers); }},
        {"FailedMail=yes\nMultipleCategorySupport=no\nMaintainLog=0",
         [](auto &s) {
             EXPECT_FALSE(s.FailedMail);
             EXPECT_TRUE(s.MultipleCategorySupport);
             EXPECT_TRUE(s.MaintainLog);
         }},
        {"MessageRecipientCount=12x\nSMTPPort=", [](auto &s) { EXPECT_EQ(s.MessageRecipientCount, 250); }},
        {"defaultcategory=\nAlternativeCategory=",
         [](auto &s) {
             EXPECT_EQ(s.defaultcategory, "Default");
             EXPECT_EQ(s.AlternativeCategory, "Default");
         }},
        {"defaultcategory=news\nAlternativeCategory=",
         [](auto &s) { EXPECT_EQ(s.AlternativeCategory, "news"); }},
        {"WrongCategory=0\nUnAckSubject=Bye\nUnsubAcknowledgement=true",
         [](auto &s) {
             EXPECT_EQ(s.WrongCategory, 0);
             EXPECT_EQ(s.UnAckSubject, "Bye");
             EXPECT_TRUE(s.UnsubAcknowledgement);
         }},
        {"UnAckSubject=", [](auto &s) { EXPECT_EQ(s.UnAckSubject, "Removal from Mailing List"); }},
        {"LimitDBCache=true\nShowGroupPanel=true", [](auto &s) { EXPECT_FALSE(s.ShowGroupPanel); }},
        {"LimitDBCache=False\nShowGroupPanel=true", [](auto &s) { EXPECT_TRUE(s.ShowGroupPanel); }},
        {"EmailSoftware=1",
         [](auto &s) { EXPECT_EQ(s.captions.ScanCommand, "Check Mail Store for New Entries"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        Home h;
        // Keys live in their sections; the rules do not depend on where a test puts them.
        std::string text = "[Settings]\n" + std::string(c.ini) + "\n[Database]\n" + std::string(c.ini) + "\n";
        h.ini(text);
        c.check(h.load());
    }
}

TEST(SettingsLoad, ListFilesAcceptCrLfAndSortedListsAreSorted) {
    Home h;
    // Remstr comes back sorted without regard to case, SubAck in file order with its empty line,
    // and Cats sorted.
    h.dir.write("Config/Remstr.txt", "UNSUBSCRIBE\r\nleave\r\nREMOVE\r\n");
    h.dir.write("Config/SubAck.txt", "Zeta\r\n\r\nAlpha");
    h.dir.write("Config/Cats.txt", "sport\nnews\n");
    auto &s = h.load();
    EXPECT_EQ(s.Remstr, (std::vector<std::string>{"leave", "REMOVE", "UNSUBSCRIBE"}));
    EXPECT_EQ(s.SubAck, (std::vector<std::string>{"Zeta", "", "Alpha"}));
    EXPECT_EQ(s.Cats, (std::vector<std::string>{"news", "sport"}));
}

TEST(SettingsLoad, GroupListOfTheDatabaseIsKept) {
    Home h;
    h.dir.write("Config/Cats.txt", "other\n");
    // A Cats list already in the store wins over Cats.txt, and the list boxes are told to update
    // once.
    h.settings->Cats = {"members"};
    int updated = 0;
    h.settings->UpdateCategoryListBoxes.add([&] { ++updated; });
    EXPECT_EQ(h.load().Cats, std::vector<std::string>{"members"});
    EXPECT_EQ(updated, 1);
}

TEST(SettingsLoad, ShortWebFormsFileKeepsTheLaterDesignTags) {
    Home h;
    // A two-line file replaces the first two tags; tags from index 2 on keep their design values.
    h.dir.write("Config/WebForms.ddt", "Do:\nMail:\n");
    auto &s = h.load();
    EXPECT_EQ(s.WebForms[0], "Do:");
    EXPECT_EQ(s.WebForms[1], "Mail:");
    EXPECT_EQ(s.WebForms[2], "Group:");
    EXPECT_EQ(s.WebForms[11], "Country:");
}

TEST(SettingsLoad, OldInstallationFilesBesideTheProgramAreRead) {
    Home h;
    h.dir.write("Settings.ini", "[Settings]\nBounceMax=3\n");
    h.dir.write("Never.txt", "spam@x.org\n");
    // With true the path is in the home folder itself, with false inside Config; because Config
    // holds no Settings.ini, the load reads the top-level files.
    EXPECT_EQ(h.settings->SettingsFolder("Settings.ini", true), h.dir.path() + "Settings.ini");
    EXPECT_EQ(h.settings->SettingsFolder("Settings.ini", false), h.dir.path() + "Config/Settings.ini");
    auto &s = h.load();
    EXPECT_EQ(s.BounceMax, 3);
    EXPECT_EQ(s.Never, std::vector<std::string>{"spam@x.org"});
}

TEST(SettingsLoad, UnreadableSettingsFileWarnsAndKeepsTheState) {
    Home h;
    std::filesystem::create_directories(h.dir.path() + "Config/Settings.ini"); // exists, cannot be read
    h.settings->BounceMax = 7;
    h.op.expect(test::BoxKind::Warning, test::Buttons::Ok,
                "Error encountered loading user settings from your settings file!", test::Answer::Ok);
    // Loading fails after the warning and leaves BounceMax at the 7 set before.
    EXPECT_FALSE(h.settings->Loadentries(h.op));
    h.op.verifyDone();
    EXPECT_EQ(h.settings->BounceMax, 7);
}

TEST(SettingsLoad, UnreadableListFileDoesNotStopLoadingAndIsNotOverwritten) {
    Home h;
    // A folder sits where Addstr.txt should be: the other keys still load, and Addstr keeps its
    // four design entries.
    std::filesystem::create_directories(h.dir.path() + "Config/Addstr.txt");
    h.ini("[Settings]\nBounceMax=4\n");
    auto &s = h.load();
    EXPECT_EQ(s.BounceMax, 4);
    EXPECT_EQ(s.Addstr.size(), 4u);
    EXPECT_TRUE(s.SaveEntries(h.op)); // no warning: the unread file is left alone
    EXPECT_TRUE(std::filesystem::is_directory(h.dir.path() + "Config/Addstr.txt"));
}

TEST(SettingsLoad, SiteReminderRecordsAsksAndResets) {
    { // no day yet: today is recorded
        Home h;
        h.load();
        // 46000.5 is recorded as day 46000 and written to the file at once.
        EXPECT_EQ(h.settings->LastSiteVisit, 46000);
        EXPECT_NE(h.dir.read("Config/Settings.ini").find("LastSiteVisit=46000"), std::string::npos);
    }
    { // within four months: nothing
        Home h;
        // 45900 is 100 days before 46000, inside the reminder period.
        h.ini("[Settings]\nLastSiteVisit=45900\n");
        h.load();
        EXPECT_TRUE(h.op.boxes().empty());
    }
    { // older: asked; Yes opens the site; the key is emptied
        Home h;
        // 45880 is 120 days before 46000, past it.
        h.ini("[Settings]\nLastSiteVisit=45880\nBounceMax=5\n");
        std::string opened;
        h.settings->openWebSite = [&](const std::string &url) { opened = url; };
        h.op.expect(
            test::BoxKind::Information, test::Buttons::YesNo,
            "You have not visited the Tamberlyn web site for over 4 months.  There may be new versions "
            "of this software or plug-ins available for download.  Would you like to go to the "
            "Tamberlyn web site now?",
            test::Answer::Yes);
        h.load();
        h.op.verifyDone();
        EXPECT_EQ(opened, core::kMakerWebSite);
        std::string ini = h.dir.read("Config/Settings.ini");
        // After Yes the key stays in the file with an empty value.
        EXPECT_NE(ini.find("LastSiteVisit=\n"), std::string::npos);
        EXPECT_NE(ini.find("BounceMax=5"), std::string::npos); // the rest of the file is kept
    }
    { // headless: never asked
        Home h;
        h.ini("[Settings]\nLastSiteVisit=100\n");
        // With askSiteReminder false, even day 100 asks nothing.
        h.settings->askSiteReminder = false;
        h.load();
        EXPECT_TRUE(h.op.boxes().empty());
    }
}

TEST(SettingsLoad, DatabaseSectionOnItsOwn) {
    Home h;
    h.ini("[Database]\nDBPath=/data/list\nDBIsExclusive=TRUE\nStrictChangeDetection=nonsense\n");
    // LoadDatabaseSection returns the section and also sets the store's DBPath; a value that is
    // not true reads as false.
    auto db = h.settings->LoadDatabaseSection();
    EXPECT_EQ(db.DBPath, "/data/list");
    EXPECT_TRUE(db.DBIsExclusive);
    EXPECT_FALSE(db.StrictChangeDetection);
    EXPECT_EQ(h.settings->DBPath, "/data/list");
}
