// The options dialog's form: the checks of OK with their messages (nothing changed on a refusal),
// what OK changes and saves, the enabling rules and the sending-method texts.
#include "core/settings.h"
#include "options/options_form.h"
#include "support/settings_home.h"

#include <gtest/gtest.h>

using namespace orv;
using options::OptionsVerdict;
using test::Answer;
using test::BoxKind;
using test::Buttons;

namespace {

// Checks the options form's OK handler and its helpers against a settings home with a scripted
// operator. Each test reads a form from the loaded settings with readOptions, edits form.values or
// form.lists by key, and then calls OptionsOk, enabledControls or showRetrieveMethod. The operator
// h.op holds the expected message boxes in order, and verifyDone confirms that each of them was
// shown. A refusal is checked by comparing the saved ini text and two flags before and after the
// call. An acceptance is checked by loading a second Settings from the same home.
struct OptionsOk : ::testing::Test {
    test::SettingsHome h;
    // Built from the home, so a later h.make() in a test reads back what OptionsOk saved through
    // this instance.
    std::unique_ptr<core::Settings> s = h.make();
    void SetUp() override {
        // ASSERT ends the test at once if the entries do not load, because every test reads its
        // form from them.
        ASSERT_TRUE(s->Loadentries(h.op));
        // A fixed group list that the tests compare against: a confirmed "Members" is expected to
        // land between these two names as "members".
        s->Cats = {"default", "news"};
    }
};

// One refused OK, made of the field edits to apply, the text of the single information box
// expected, and the verdict OptionsOk must return.
struct RefusalCase {
    const char *what;
    std::vector<std::pair<std::string, std::string>> values;
    const char *message;
    // The two user-sending cases expect StayUserSending and the others expect Stay, so the verdict
    // tells the dialog which check failed.
    OptionsVerdict verdict;
};

class OptionsRefusals : public OptionsOk, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OptionsRefusals, MessageShownAndNothingChanged) {
    const RefusalCase &c = GetParam();
    // Taken before anything runs, so a refusal that saved any part of the form shows up as a
    // difference in the final comparison.
    const std::string iniBefore = h.ini();
    options::OptionsForm form = options::readOptions(*s);
    // Each value replaces its key in the form; keys not listed keep what readOptions put there.
    for (const auto &[key, value] : c.values)
        form.values[key] = value;
    // Exactly one box with this text is scripted, so a second box or a different wording fails
    // either the operator or verifyDone.
    h.op.expect(BoxKind::Information, Buttons::Ok, c.message, Answer::Ok);
    EXPECT_EQ(options::OptionsOk(form, *s, h.op, nullptr), c.verdict) << c.what;
    h.op.verifyDone();
    EXPECT_EQ(h.ini(), iniBefore);
    // Both flags start false in the loaded settings while some cases set them true in the form, so
    // a refusal must leave the settings untouched.
    EXPECT_FALSE(s->UserSending);
    EXPECT_FALSE(s->ProcessWebForms);
}

// In the third case the user-sending folder and the list folder are both "Mail//Lists" with
// ForwardAll on, and that combination is refused. The generated test names are the case indexes.
INSTANTIATE_TEST_SUITE_P(
    Checks, OptionsRefusals,
    ::testing::Values(
        RefusalCase{
            "web forms without a subject",
            {{"ProcessWebForms", "true"}, {"WebFormSubject", ""}},
            "You have selected the option to have ORV process web forms, but have not entered the subject "
            "text so that it can identify relevant messages.",
            OptionsVerdict::Stay},
        RefusalCase{
            "user sending without a folder",
            {{"UserSending", "true"}, {"UserSendingFolder", ""}},
            "You have set the option to allow users to send messages to your list, but have not specified "
            "which folder to scan!",
            OptionsVerdict::StayUserSending},
        RefusalCase{
            "forwarding all of the list folder",
            {{"UserSending", "true"},
             {"UserSendingFolder", "Mail//Lists"},
             {"MailingListFolder", "Mail//Lists"},
             {"ForwardAll", "true"}},
            "You have set the option to forward all user messages in the folder 'Mail//Lists'.  However this "
            "is the same folder that you have selected to scan for Subscribe/Unsuscribe messages.  This "
            "would cause all Subscribe/Unsubscribe messages to be forwarded to your mailing list.  Please "
            "select a new folder!",
            OptionsVerdict::StayUserSending},
        RefusalCase{"a comma in the replacement group",
                    {{"WrongCategory", "1"}, {"AlternativeCategory", "news,other"}},
                    "Group names cannot contain commas!",
                    OptionsVerdict::Stay},
        RefusalCase{"moving without a folder",
                    {{"AfterProcess", "Move"}, {"MoveFolder", ""}},
                    "Please select the folder that processed messages should be moved to.",
                    OptionsVerdict::Stay}),
    [](const auto &info) { return std::to_string(info.index); });

// An unknown default group goes through the group-choice prompt, and confirming it adds the group
// to the form's list. The web-forms refusal then stops the save, which shows that the addition
// stays in the form.
TEST_F(OptionsOk, UnknownGroupConfirmedJoinsTheFormsGroupListOnly) {
    options::OptionsForm form = options::readOptions(*s);
    form.values["defaultcategory"] = "Members";
    h.op.expectChooseGroup("You have specified an unsupported Group Name, Members.", "Members", true);
    form.values["ProcessWebForms"] = "true";
    form.values["WebFormSubject"] = "";
    // The expected text here is only the opening of the full web-forms message.
    h.op.expect(BoxKind::Information, Buttons::Ok,
                "You have selected the option to have ORV process web forms", Answer::Ok, true);
    EXPECT_EQ(options::OptionsOk(form, *s, h.op, nullptr), OptionsVerdict::Stay);
    // The new group is stored in lower case and sorted in: "Members" becomes "members" between
    // "default" and "news".
    EXPECT_EQ(form.lists["Cats.txt"], (std::vector<std::string>{"default", "members", "news"}));
    // The verdict was Stay, so the settings' own group list keeps its two names.
    EXPECT_EQ(s->Cats, (std::vector<std::string>{"default", "news"}));
    h.op.verifyDone();
}

// Empty default and replacement groups are accepted, and so are a zero bounce limit and a new
// Never list. StrictChangeDetection is the only database-section field changed, and the restart
// notice is the single box expected.
TEST_F(OptionsOk, AcceptedFormIsAppliedSavedAndReadBack) {
    options::OptionsForm form = options::readOptions(*s);
    form.values["defaultcategory"] = "";
    form.values["AlternativeCategory"] = "";
    form.values["WrongCategory"] = "0";
    form.values["StrictChangeDetection"] = "true";
    form.values["BounceMax"] = "0";
    form.lists["Never.txt"] = {"a@example.com", "b@example.com"};
    h.op.expect(
        BoxKind::Information, Buttons::Ok,
        "The changes to the database settings you have made will not take effect until you restart the "
        "application!",
        Answer::Ok);
    ASSERT_EQ(options::OptionsOk(form, *s, h.op, nullptr), OptionsVerdict::Accepted);
    h.op.verifyDone();
    // An empty group name is applied as "Default".
    EXPECT_EQ(s->defaultcategory, "Default");
    EXPECT_EQ(s->AlternativeCategory, "Default");

    // A fresh Settings from the same home shows that the values were written out, not only set on
    // s.
    auto reread = h.make();
    ASSERT_TRUE(reread->Loadentries(h.op));
    EXPECT_EQ(reread->WrongCategory, 0);
    // StrictChangeDetection is read through LoadDatabaseSection, not as a plain field, so it is
    // checked that way.
    EXPECT_TRUE(reread->LoadDatabaseSection().StrictChangeDetection);
    EXPECT_EQ(reread->BounceMax, 0);
    EXPECT_EQ(reread->Never, (std::vector<std::string>{"a@example.com", "b@example.com"}));
    EXPECT_EQ(reread->defaultcategory, "Default");
}

// Methods 0, 3 and 4 have texts, and the out-of-range -1 and 5 give an empty string; methods 1 and
// 2 are not checked here.
TEST(OptionsRules, SendingMethodTexts) {
    EXPECT_EQ(options::SendMethodAsString(0), "Use MAPI to send via your default Email Client");
    EXPECT_EQ(options::SendMethodAsString(3), "Use SMTP to send via your ISP's mail server");
    EXPECT_EQ(options::SendMethodAsString(4), "Use ORV's internal SMTP Server (direct sending)");
    EXPECT_EQ(options::SendMethodAsString(-1), "");
    EXPECT_EQ(options::SendMethodAsString(5), "");
}

TEST(OptionsRules, EnablingFollowsTheChoices) {
    test::SettingsHome h;
    auto s = h.make();
    options::OptionsForm form = options::readOptions(*s);
    form.values["EmailMethod"] = "2";
    form.values["AltSendMethod"] = "3";
    form.values["UserSending"] = "true";
    form.values["AfterProcess"] = "Move";
    // With EmailMethod 2 and AltSendMethod 3, only the second SMTP settings button is enabled.
    // UserSending and AfterProcess "Move" enable forward-all and the move-folder edit when
    // retrieving from folders.
    auto on = options::enabledControls(form, core::RetrieveFromFolders);
    EXPECT_FALSE(on.at("btnSMTPSettings"));
    EXPECT_TRUE(on.at("btnSMTPSettings2"));
    EXPECT_TRUE(on.at("rdbForwardAll"));
    EXPECT_TRUE(on.at("edtMoveProcessed"));
    EXPECT_FALSE(on.at("edtAlternativeCategory"));

    // Retrieving from the default inbox turns the folder-related controls off even though
    // UserSending and Move are still set in the form.
    on = options::enabledControls(form, core::RetrieveDefaultInbox);
    EXPECT_FALSE(on.at("rdbForwardAll"));
    EXPECT_FALSE(on.at("edtMoveProcessed"));
    EXPECT_FALSE(on.at("rdbMoveProcessed"));

    // "False" with a capital F counts as off, as the forwarding controls that turn off show.
    form.values["UserSending"] = "False";
    // LimitDBCache on enables the cache-size spinner.
    form.values["LimitDBCache"] = "true";
    on = options::enabledControls(form, core::RetrieveFromFolders);
    EXPECT_FALSE(on.at("grpFwdSignature"));
    EXPECT_FALSE(on.at("rdbForwardAll"));
    EXPECT_TRUE(on.at("spncachesize"));
}

// showRetrieveMethod rewrites the form's values. For the default inbox it puts the inbox label
// into both folder fields, turns Move into Delete and clears ForwardAll. Switching back to folders
// leaves the list folder empty and does not restore "Mail//Lists".
TEST(OptionsRules, DefaultInboxOnlyTurnsFolderChoicesIntoTheInbox) {
    test::SettingsHome h;
    auto s = h.make();
    options::OptionsForm form = options::readOptions(*s);
    form.values["MailingListFolder"] = "Mail//Lists";
    form.values["AfterProcess"] = "Move";
    form.values["ForwardAll"] = "true";
    options::showRetrieveMethod(form, core::RetrieveDefaultInbox);
    EXPECT_EQ(form.value("MailingListFolder"), "Default Folder (Inbox)");
    EXPECT_EQ(form.value("UserSendingFolder"), "Default Folder (Inbox)");
    EXPECT_EQ(form.value("AfterProcess"), "Delete");
    EXPECT_FALSE(form.flag("ForwardAll"));
    options::showRetrieveMethod(form, core::RetrieveFromFolders);
    EXPECT_EQ(form.value("MailingListFolder"), "");
}

} // namespace
