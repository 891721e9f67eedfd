// The set-up wizard's rules without its window: the page order, the questions on leaving the folder
// page and on Cancel, the accounts offered, what an account fills, and what Finish changes.
#include "setup/setup_wizard.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

using setup::FoundAccount;
using setup::WizardAnswers;

// Each test gets a fresh temporary home, settings rooted there, and a ScriptedOperator that
// answers message boxes in the order they are scripted.
struct SetupRules : ::testing::Test {
    TempDir home;
    core::Settings settings{home.path(), home.path()};
    ScriptedOperator op;
};

// The folder page (2) lies between software and sender only when the mail store is chosen and no
// list folder is set. Otherwise software leads straight to 3, and going back from sender lands on
// 1. Setting MailingListFolder removes the page even with the store chosen.
TEST_F(SetupRules, TheFolderPageOnlyWhileTheMailStoreIsChosenAndNoListFolderIsSet) {
    EXPECT_EQ(setup::pageAfterSoftware(true, settings), 2);
    EXPECT_EQ(setup::pageBeforeSender(true, settings), 2);
    EXPECT_EQ(setup::pageAfterSoftware(false, settings), 3);
    EXPECT_EQ(setup::pageBeforeSender(false, settings), 1);
    settings.MailingListFolder = "Mail//Lists";
    EXPECT_EQ(setup::pageAfterSoftware(true, settings), 3);
    EXPECT_EQ(setup::pageBeforeSender(true, settings), 1);
}

// The first two calls run before any answer is scripted: with a folder given, or without the
// store, leaving needs no question. Only the store with an empty folder asks.
TEST_F(SetupRules, LeavingTheFolderPageWithoutAFolderAsks) {
    EXPECT_TRUE(setup::mayLeaveFolderPage(op, true, "Mail//Lists"));
    EXPECT_TRUE(setup::mayLeaveFolderPage(op, false, ""));
    // Answers are used in order: No keeps the user on the page (false), then Yes lets them leave
    // (true).
    op.expect(BoxKind::Confirmation, Buttons::YesNo, setup::kNoFolderQuestion, Answer::No)
        .expect(BoxKind::Confirmation, Buttons::YesNo, setup::kNoFolderQuestion, Answer::Yes);
    EXPECT_FALSE(setup::mayLeaveFolderPage(op, true, ""));
    EXPECT_TRUE(setup::mayLeaveFolderPage(op, true, ""));
    op.verifyDone();
}

// Before any software is chosen, Cancel asks: No keeps the wizard open, Yes lets it close. After
// SetEmailSoftware(5) the third call returns true with no box left to answer.
TEST_F(SetupRules, CancelAsksOnlyBeforeTheFirstSetUp) {
    op.expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel the setup of Orvantis?",
              Answer::No)
        .expect(BoxKind::Confirmation, Buttons::YesNo, setup::kCancelQuestion, Answer::Yes);
    EXPECT_FALSE(setup::mayCancel(op, settings));
    EXPECT_TRUE(setup::mayCancel(op, settings));
    settings.SetEmailSoftware(5);
    EXPECT_TRUE(setup::mayCancel(op, settings));
    op.verifyDone();
}

// Names containing "fax" in any case are dropped, "Faxes" too, and so is the empty name. Because
// the default "Office fAx" is dropped, the remaining default Club at index 1 is selected. With no
// default the choice is 0; an empty list gives -1.
TEST_F(SetupRules, AccountsNamedFaxAreNotOfferedAndTheDefaultIsSelected) {
    auto account = [](const char *name, bool isDefault) {
        FoundAccount a;
        a.name = name;
        a.isDefault = isDefault;
        return a;
    };
    auto offered =
        setup::offeredAccounts({account("Work", false), account("Office fAx", true), account("", false),
                                account("Club", true), account("Faxes", false)});
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].name, "Work");
    EXPECT_EQ(offered[1].name, "Club");
    EXPECT_EQ(setup::firstSelection(offered), 1);
    EXPECT_EQ(setup::firstSelection({account("A", false), account("B", false)}), 0);
    EXPECT_EQ(setup::firstSelection({}), -1);
}

// Without smtpPort the port box reads "25". The server box is shown only while the account has an
// SMTP server.
TEST_F(SetupRules, AnAccountFillsTheBoxesAndAMissingPortIs25) {
    FoundAccount a;
    a.replyName = "Ann";
    a.replyEmail = "ann@example.org";
    a.smtpServer = "smtp.example.org";
    setup::SenderFields f = setup::senderOf(a);
    EXPECT_EQ(f.port, "25");
    EXPECT_TRUE(f.serverVisible);
    a.smtpPort = 587;
    EXPECT_EQ(setup::senderOf(a).port, "587");
    a.smtpServer.clear();
    EXPECT_FALSE(setup::senderOf(a).serverVisible);
}

TEST_F(SetupRules, FinishStoresTheSoftwareChoiceAndWhatFollowsFromIt) {
    struct Case {
        const char *what;
        int before, emailMethod, altMethod;
        bool useMailStore;
        int software, retrieve, contacts, emailAfter, altAfter;
        bool spelling;
    };
    // Reading the rows: a first start with the store gives software 1 and retrieve methods 0,
    // leaves the send methods at -1 and keeps spelling. Another program gives software 5, retrieve
    // methods 1 and spelling off. Switching from 1 turns send methods 2 and 1 into 0 but keeps 3.
    // An unchanged choice of 5 leaves every value, the 7s included.
    const Case cases[] = {
        {"first start, mail store", -1, -1, -1, true, 1, 0, 0, -1, -1, true},
        {"first start, another program", -1, 3, 4, false, 5, 1, 1, 3, 4, false},
        {"to another program: drafts methods become the submission program", 1, 2, 1, false, 5, 1, 1, 0, 0,
         false},
        {"to another program: SMTP stays", 1, 3, 2, false, 5, 1, 1, 3, 0, false},
        {"unchanged choice leaves the methods", 5, 2, 2, false, 5, 7, 7, 2, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        core::Settings s(home.path(), home.path());
        s.SetEmailSoftware(c.before);
        s.SetRetrieveMethod(7); // marks "not changed"
        s.SetContactRetrieveMethod(7);
        s.SpellChecking = true;
        s.EmailMethod = c.emailMethod;
        s.AltSendMethod = c.altMethod;
        WizardAnswers answers;
        answers.useMailStore = c.useMailStore;
        setup::finishSetup(s, answers);
        EXPECT_EQ(s.EmailSoftware, c.software);
        EXPECT_EQ(s.RetrieveMethod, c.retrieve);
        EXPECT_EQ(s.ContactRetrieveMethod, c.contacts);
        EXPECT_EQ(s.EmailMethod, c.emailAfter);
        EXPECT_EQ(s.AltSendMethod, c.altAfter);
        EXPECT_EQ(s.SpellChecking, c.spelling);
    }
}

TEST_F(SetupRules, FinishStoresTheFilledBoxesAndLeavesTheEmptyOnes) {
    settings.SMTPHost = "old.example";
    settings.SMTPPort = 2525;
    settings.SMTPEmail = "old@example.org";
    settings.SMTPName = "Old";
    settings.MailingListFolder = "Mail//Old";

    WizardAnswers hidden; // no server: host and port stay, even with a port typed
    hidden.sender.port = "587";
    hidden.sender.replyEmail = "new@example.org";
    hidden.folder = "Mail//Lists";
    // Only filled boxes replace stored values: the typed email and folder are stored, while the
    // empty reply name leaves "Old".
    setup::finishSetup(settings, hidden);
    EXPECT_EQ(settings.SMTPHost, "old.example");
    EXPECT_EQ(settings.SMTPPort, 2525);
    EXPECT_EQ(settings.SMTPEmail, "new@example.org");
    EXPECT_EQ(settings.SMTPName, "Old");
    EXPECT_EQ(settings.MailingListFolder, "Mail//Lists");

    // A typed port is stored only when it is a usable port number. Text, 70000, 0 and an empty box
    // all store 25.
    const std::pair<const char *, int> ports[] = {
        {"587", 587}, {"smtp", 25}, {"70000", 25}, {"0", 25}, {"", 25}};
    for (const auto &[typed, stored] : ports) {
        SCOPED_TRACE(typed);
        settings.SMTPPort = 25;
        WizardAnswers shown;
        shown.sender.serverVisible = true;
        shown.sender.server = "smtp.example.org";
        shown.sender.port = typed;
        shown.sender.replyName = "Club";
        shown.folder = "Mail//Other";
        shown.useMailStore = false; // another program has no list folder
        setup::finishSetup(settings, shown);
        EXPECT_EQ(settings.SMTPHost, "smtp.example.org");
        EXPECT_EQ(settings.SMTPPort, stored);
        EXPECT_EQ(settings.SMTPName, "Club");
        // Without the mail store the typed folder is ignored, so the folder stored by the first
        // Finish stays.
        EXPECT_EQ(settings.MailingListFolder, "Mail//Lists");
    }
}

// The store settings are copied in. The stored password changes only once storePassword is set, so
// the first Finish keeps "kept".
TEST_F(SetupRules, FinishStoresTheStoreAndATypedPasswordOnly) {
    settings.MailStorePassword = "kept";
    WizardAnswers answers;
    core::MailStoreSettings store;
    store.Type = core::MailStoreType::Imap;
    store.Host = "imap.example.org";
    store.User = "ann";
    answers.store = store;
    setup::finishSetup(settings, answers);
    EXPECT_EQ(settings.MailStore.Host, "imap.example.org");
    EXPECT_EQ(settings.MailStorePassword, "kept");
    answers.storePassword = "typed";
    setup::finishSetup(settings, answers);
    EXPECT_EQ(settings.MailStorePassword, "typed");
}

// .Calendar has cur, new and tmp, yet only INBOX and Lists are offered, both as "Mail//" paths.
TEST_F(SetupRules, TheListFolderChoicesAreTheStoresSelectableFolders) {
    for (const char *d : {"cur", "new", "tmp", ".Lists/cur", ".Lists/new", ".Lists/tmp", ".Calendar/cur",
                          ".Calendar/new", ".Calendar/tmp"})
        std::filesystem::create_directories(home.file("store/") + d);
    core::MailStoreSettings store;
    store.Path = home.file("store/");
    EXPECT_EQ(setup::listFolderChoices(settings, store, ""),
              (std::vector<std::string>{"Mail//INBOX", "Mail//Lists"}));
}

} // namespace
} // namespace orv::test
