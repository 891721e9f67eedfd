// Saving settings: every key survives a save and a load, the particulars of single keys, the keys
// never written, the failure messages, and the small operations of the store.
#include "core/logs.h"
#include "core/secrets.h"
#include "core/settings.h"
#include "core/settings_keys.h"
#include "support/settings_home.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orv;
using core::KeyType;

namespace {
using Home = test::SettingsHome;

// Letters are compared ASCII-wise without regard to case. Each char goes through unsigned char
// before std::tolower, so bytes above 127 are valid arguments. Strings of different length never
// match. otherValue uses this to see whether a default equals the first word of an enumeration.
bool sameWord(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A value of the key's type that differs from its default.
std::string otherValue(const core::SettingKey &k) {
    // The default is taken in its text form from the default settings, so each branch below
    // compares and returns text.
    const std::string def = k.get(core::defaultSettings());
    switch (k.type) {
    case KeyType::Boolean:
        // Any default other than exactly "true" gives "true". For example, a default written as
        // "False" becomes "true".
        return def == "true" ? "false" : "true";
    case KeyType::Integer:
        // The key's minimum is used unless the default already is the minimum; then minimum plus
        // one is used. For example, min 0 with default 5 gives "0", and min 0 with default 0 gives
        // "1".
        return std::to_string(def == std::to_string(k.min) ? k.min + 1 : k.min);
    case KeyType::Enumeration: {
        // The choices are one string of words separated by '|'. The first word is returned unless
        // it matches the default ignoring case; then the second word is returned. For example,
        // "Delete|Move|MarkRead" with default "delete" gives "Move", and with default "MarkRead"
        // it gives "Delete".
        std::string words = k.choices;
        std::string first = words.substr(0, words.find('|'));
        std::string rest = words.substr(words.find('|') + 1);
        return sameWord(first, def) ? rest.substr(0, rest.find('|')) : first;
    }
    case KeyType::Text:
        // A text key gets a value built from its own name, so each text key ends up with a
        // different value.
        return std::string("value of ") + k.name;
    }
    // Reached only for a type value outside the four cases handled above.
    return "";
}
} // namespace

// Every writable key is set through assignSetting to a value unlike its default. The lists are
// filled, the settings are saved, and a fresh instance loads them back. Every writable key must
// then read the same in both instances.
TEST(SettingsSave, EveryKeyAndListSurvivesSaveAndLoad) {
    Home h;
    auto s = h.make();
    s->Loadentries(h.op);
    for (const auto &k : core::settingKeys()) {
        std::string name = k.name;
        // Read-only keys are not written; these two change how others are written or read.
        if (k.readOnly() || name == "AlwaysStartInInfo" || name == "LimitDBCache")
            continue;
        // assignSetting fills why when it rejects a value; it is printed with the key's name on
        // failure.
        std::string why;
        ASSERT_TRUE(core::assignSetting(*s, k, otherValue(k), why)) << name << ": " << why;
    }
    // Never and Cats are given out of order on purpose. They come back sorted at 160 and 162,
    // while Signature comes back in the order given.
    s->Never = {"b@x.org", "a@x.org"};
    s->Signature = {"-- ", "Jo"};
    s->Cats = {"news", "members"};
    s->WebForms[3] = "Name:";
    ASSERT_TRUE(s->SaveEntries(h.op));

    auto back = h.make();
    ASSERT_TRUE(back->Loadentries(h.op));
    // The database section is loaded as well, so its keys take part in the comparison below.
    back->LoadDatabaseSection();
    for (const auto &k : core::settingKeys()) {
        if (k.readOnly())
            continue;
        EXPECT_EQ(k.get(*back), k.get(*s)) << k.section << "." << k.name;
        // The two keys skipped while assigning kept their defaults, so they are left out of the
        // "not default" check.
        if (std::string(k.name) != "AlwaysStartInInfo" && std::string(k.name) != "LimitDBCache") {
            EXPECT_NE(k.get(*back), k.get(core::defaultSettings()))
                << k.name << " kept its default: the test did not change it";
        }
    }
    EXPECT_EQ(back->Never, (std::vector<std::string>{"a@x.org", "b@x.org"}));
    EXPECT_EQ(back->Signature, s->Signature);
    EXPECT_EQ(back->Cats, (std::vector<std::string>{"members", "news"}));
    EXPECT_EQ(back->WebForms, s->WebForms);
    // No box was scripted, so this only confirms the operator script ended with nothing pending.
    h.op.verifyDone();
}

// A hand-written Settings.ini holds a comment, a key no longer used (FutureKey) and several known
// keys. The save must keep the comment and unknown lines and write the known keys as the loop
// below lists.
TEST(SettingsSave, ParticularsOfSingleKeys) {
    Home h;
    h.dir.write("Config/Settings.ini", "; kept\n[Settings]\nWrongCategory=1\nProcessAsUnread=true\n"
                                       "AcknowledgementSubject=x\nForwardToWhom=Email\nFutureKey=42\n"
                                       "BounceMax=0\nAfterProcess=move\n");
    auto s = h.make();
    s->Loadentries(h.op);
    s->ForwardToWhom = core::ForwardTarget::None; // nothing chosen: the stored word stays
    s->CurrentMode = "2Category = 'news'";
    // With AlwaysStartInInfo on, CurrentMode is saved empty (the "CurrentMode=\n" line at 179).
    // Once it is turned off at 185, the full CurrentMode text is written (188).
    s->AlwaysStartInInfo = true;
    ASSERT_TRUE(s->SaveEntries(h.op));
    std::string ini = h.ini();
    // Each line must appear as written. UnsubAcknowledgement is written as "False" with a capital,
    // matching BoolSettingText.
    for (const char *line : {"; kept", "WrongCategory=1", "ProcessAsUnread=true", "AcknowledgementSubject=x",
                             "ForwardToWhom=Email", "FutureKey=42", "BounceMax=0", "AfterProcess=MarkRead",
                             "CurrentMode=\n", "UnsubAcknowledgement=False"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;

    s->AfterProcess = core::AfterProcessAction::Delete;
    s->AlwaysStartInInfo = false;
    ASSERT_TRUE(s->SaveEntries(h.op));
    EXPECT_NE(h.ini().find("AfterProcess=Delete"), std::string::npos);
    EXPECT_NE(h.ini().find("CurrentMode=2Category = 'news'"), std::string::npos);
}

// A stored "move" with an empty MoveFolder is saved back as Delete.
TEST(SettingsSave, MoveWithoutFolderLoadsAndSavesAsDelete) {
    Home h;
    h.dir.write("Config/Settings.ini", "[Settings]\nAfterProcess=move\nMoveFolder=\n");
    auto s = h.make();
    s->Loadentries(h.op);
    ASSERT_TRUE(s->SaveEntries(h.op));
    EXPECT_NE(h.ini().find("AfterProcess=Delete"), std::string::npos);
}

// The database path is written relative to the application folder as "%". A trailing slash or
// surrounding blanks do not matter, but letter case does, and paths elsewhere and the empty path
// stay as they are.
TEST(SettingsSave, DatabasePathIsNormalised) {
    Home h;
    // The home path ends in a slash, since file names are appended to it directly. The second case
    // drops that slash and pads with blanks, and still gives "%".
    const std::string app = h.dir.path();
    const struct {
        std::string stored, written;
    } cases[] = {
        {app, "%"},
        {" " + app.substr(0, app.size() - 1) + " ", "%"},
        {app + "DB", "%/DB"},
        {app + "DB/", "%/DB"},
        {app + "db", app + "db"}, // letter case counts
        {"/srv/lists", "/srv/lists"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        auto s = h.make();
        s->DBPath = c.stored;
        ASSERT_TRUE(s->SaveEntries(h.op));
        // SaveEntries also rewrites DBPath in memory, not only in the file.
        EXPECT_EQ(s->DBPath, c.written);
        // A new instance reading only the database section must see the same normalised text.
        EXPECT_EQ(h.make()->LoadDatabaseSection().DBPath, c.written);
    }
}

TEST(SettingsSave, ListFileFailureWarnsSkipsTheRestAndStillWritesSettings) {
    Home h;
    auto s = h.make();
    s->Loadentries(h.op);
    std::filesystem::create_directories(h.dir.path() + "Config/Cats.txt"); // cannot be replaced
    // Settings.ini is removed first, so its presence at 239 proves this failing save still wrote
    // it.
    std::filesystem::remove(h.dir.path() + "Config/Settings.ini");
    // Exactly one warning is expected, answered with Ok, although several files follow the failing
    // one.
    h.op.expect(
        test::BoxKind::Warning, test::Buttons::Ok,
        "An Error was encountered saving your data files.  Please check that you have sufficient disk "
        "space and the application is run from a write-enabled directory",
        test::Answer::Ok);
    EXPECT_FALSE(s->SaveEntries(h.op));
    h.op.verifyDone();
    EXPECT_TRUE(h.dir.exists("Config/FwdSignature.txt")); // before Cats.txt
    EXPECT_FALSE(h.dir.exists("Config/Never.txt"));       // after it: skipped
    EXPECT_TRUE(h.dir.exists("Config/Settings.ini"));
}

TEST(SettingsSave, SettingsFileFailureWarns) {
    Home h;
    auto s = h.make();
    s->Loadentries(h.op);
    std::filesystem::remove(h.dir.path() + "Config/Settings.ini");
    // The settings path becomes a directory with an entry inside, so the ini file cannot be
    // written over it.
    std::filesystem::create_directories(h.dir.path() + "Config/Settings.ini/x");
    h.op.expect(test::BoxKind::Warning, test::Buttons::Ok,
                "Error encountered writing your settings to the registry!", test::Answer::Ok);
    EXPECT_FALSE(s->SaveEntries(h.op));
    h.op.verifyDone();
}

TEST(SettingsSave, DebugLinesAndDatabaseHookInOrder) {
    Home h;
    core::Logs logs;
    logs.setAppPath(h.dir.path());
    logs.setDebugLogging(true);
    auto s = h.make();
    s->logs = &logs;
    bool dbSaved = false;
    // The database hook runs before Settings.ini is created. The fresh home has no such file yet,
    // so its absence inside the hook shows the order.
    s->SaveDatabase = [&] {
        dbSaved = true;
        EXPECT_FALSE(h.dir.exists("Config/Settings.ini")); // the database goes first
    };
    ASSERT_TRUE(s->SaveEntries(h.op));
    EXPECT_TRUE(dbSaved);
    auto lines = h.dir.lines("Debuglog.txt");
    ASSERT_EQ(lines.size(), 3u);
    // The first 24 characters of each line are skipped and only the message after them is
    // compared.
    EXPECT_EQ(lines[0].substr(24), "DEBUG: [SaveEntries] Commence");
    EXPECT_EQ(lines[1].substr(24), "DEBUG: [SaveEntries] Create Ini File");
    EXPECT_EQ(lines[2].substr(24), "DEBUG: [SaveEntries] End");
}

TEST(SettingsStore, MethodSettersChangeCaptionsAndNotifyOnlyOnChange) {
    Home h;
    auto s = h.make();
    std::vector<int> calls;
    // The offsets 100 and 200 keep the three notifiers apart in one call list.
    s->onEmailSoftwareChanged.add([&](int v) { calls.push_back(v); });
    s->onRetrieveMethodChanged.add([&](int v) { calls.push_back(100 + v); });
    s->onContactRetrieveMethodChanged.add([&](int v) { calls.push_back(200 + v); });
    s->SetEmailSoftware(1);
    // The second call with the same value notifies nobody: only one 1 appears in the expected list
    // at 299.
    s->SetEmailSoftware(1);
    EXPECT_EQ(s->captions.ScanCommand, "Check Mail Store for New Entries");
    EXPECT_EQ(s->captions.FolderHarvestCommand, "Add Addresses from Mail Store Folders...");
    s->SetEmailSoftware(3); // other values leave the captions
    EXPECT_EQ(s->captions.ScanCommand, "Check Mail Store for New Entries");
    s->SetEmailSoftware(5);
    EXPECT_EQ(s->captions.ScanCommand, "Check for New Entries");
    EXPECT_EQ(s->captions.FolderHarvestCommand, "Add Addresses from Mail Folders...");
    s->SetRetrieveMethod(0);
    s->SetContactRetrieveMethod(2);
    EXPECT_FALSE(s->captions.ContactsCommandVisible);
    s->SetContactRetrieveMethod(0);
    EXPECT_TRUE(s->captions.ContactsCommandVisible);
    EXPECT_EQ(s->captions.ContactsCommand, "Add Addresses from Contacts Folder...");
    s->SetContactRetrieveMethod(1);
    EXPECT_EQ(s->captions.ContactsCommand, "Add Addresses from Address Book...");
    // 100 comes from SetRetrieveMethod(0), so that call was a change. 202, 200 and 201 come from
    // the three contact-method changes in order.
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 5, 100, 202, 200, 201}));
    EXPECT_EQ(s->EmailSoftware, 5);
}

TEST(SettingsStore, UnsubscribersGoToTheBlockedListInLowerCaseOnce) {
    Home h;
    auto s = h.make();
    s->Never = {"a@x.org"};
    // With AddUnsubscribers off, the address is not added.
    s->AddToUnsubscribersList("Off@X.org");
    EXPECT_EQ(s->Never.size(), 1u); // switched off
    s->AddUnsubscribers = true;
    s->AddToUnsubscribersList("Zed@X.org");
    s->AddToUnsubscribersList("B@X.ORG");
    s->AddToUnsubscribersList("b@x.org");
    // Addresses are stored lower case, a second address differing only in case is not added again,
    // and the list is kept sorted: zed was added before b but ends last.
    EXPECT_EQ(s->Never, (std::vector<std::string>{"a@x.org", "b@x.org", "zed@x.org"}));
}
