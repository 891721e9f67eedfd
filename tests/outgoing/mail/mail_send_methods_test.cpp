// SendEmail's dispatch and the transports other than SMTP: the submission program (method 0 and any
// number outside 1 to 4), the Drafts folder (1 and 2), and the relay that is never started (4).
#include "mail_send_fixture.h"
#include "store/imap_store.h"
#include "support/dovecot.h"
#include "support/mime_reader.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>

using namespace orv;
using namespace orv::test;

namespace {
// Returns the full paths of a folder's entries whose names do not start with '.', which skips "."
// and ".." as well as hidden files, in the order readdir gives them, so callers sort when order
// matters. A folder that cannot be opened, including one that was never created, gives an empty
// list rather than a failure, so an emptiness check also passes for a missing folder.
std::vector<std::string> filesIn(const std::string &folder) {
    std::vector<std::string> out;
    if (DIR *d = ::opendir(folder.c_str())) {
        while (dirent *e = ::readdir(d))
            if (e->d_name[0] != '.')
                out.push_back(folder + "/" + e->d_name);
        ::closedir(d);
    }
    return out;
}

// The settings of an IMAP store on the test server, over TLS, with the server's login.
void useImapServer(core::Settings &settings, Dovecot &imap) {
    // Every mail-store setting is overwritten, so a test can call this again for a new server and
    // leave nothing behind from the last one; the server's CA file lets the TLS connection verify
    // the test server's certificate.
    settings.MailStore.Type = core::MailStoreType::Imap;
    settings.MailStore.Host = "127.0.0.1";
    settings.MailStore.Port = imap.tlsPort();
    settings.MailStore.Security = core::MailStoreSecurity::Tls;
    settings.MailStore.User = Dovecot::user();
    settings.MailStore.CAFile = imap.caFile();
    settings.MailStorePassword = Dovecot::password();
}
} // namespace

using SendMethods = MailSendFixture;

TEST_F(SendMethods, NumbersOutsideOneToFourUseTheSubmissionProgram) {
    for (int method : {0, -1, 7}) {
        SCOPED_TRACE(method);
        // The output file is removed before each method so that each pass reads only the message
        // written by its own send, not one left by the previous number.
        std::remove(dir.file("sendmail.in").c_str());
        // The HTML flag is passed as true, yet the checks below expect a text/plain layout for
        // this path.
        ASSERT_TRUE(mail.SendEmail(false, {"a@example.com"}, {"c@example.com"}, {"hidden@example.com"}, "Hi",
                                   "<p>as it is</p>", "", true, {}, true, method, true));
        // The fake program writes one argument per line, so exactly "-t" and "-i" means the
        // recipients travel only in the message headers.
        EXPECT_EQ(dir.lines("sendmail.args"), (std::vector<std::string>{"-t", "-i"}))
            << "no address on the command line";
        std::string in = dir.read("sendmail.in");
        EXPECT_EQ(in.find('\r'), std::string::npos) << "LF line ends for the local program";
        ParsedMail p(in);
        // The hidden copy arrives with an empty display name before the angle address, which is
        // why the expected entry begins with a space.
        EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_BCC), std::vector<std::string>{" <hidden@example.com>"})
            << "sendmail -t reads the hidden copies from the header and strips it";
        EXPECT_EQ(p.layout(), "text/plain");
    }
    auto log = sendLog();
    std::vector<std::string> one = {"",
                                    "Sending message with the submission program",
                                    "Adding Recipient: a@example.com",
                                    "Adding CC Recipient: c@example.com",
                                    "Adding BCC Recipient: hidden@example.com",
                                    "SEND OK"};
    // Each send logs a six-line block that opens with an empty line, so three sends give 3 × 6 =
    // 18 lines; only the first block's content is compared.
    ASSERT_EQ(log.size(), 3 * one.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + one.size()), one);
}

TEST_F(SendMethods, SubmissionFailuresCarryTheProgramsOwnText) {
    // The script reads its input before failing, so the message is fully written and the failure
    // comes only from its stderr text and exit status 67, both of which appear in the error.
    dir.write("failing-sendmail", "#!/bin/sh\ncat >/dev/null\necho 'alice: no such user' >&2\nexit 67\n");
    ::chmod(dir.file("failing-sendmail").c_str(), 0700);
    settings.SendmailCommand = dir.file("failing-sendmail") + " -t -i";
    // Texts name what stands in for the default mail program here: the submission program.
    op.expectSendError("Sending of message with the submission program failed with the error: \r\n\r\n"
                       "alice: no such user (exit status 67)",
                       {});
    EXPECT_FALSE(send(0));
    EXPECT_EQ(sendLog().back(), "Send Error:alice: no such user (exit status 67)");

    settings.SendmailCommand = dir.file("no-such-program") + " -t";
    // With showErrors false no dialog is scripted for this send; the reason is read from lastError
    // instead.
    EXPECT_FALSE(send(0, {"a@example.com"}, false));
    EXPECT_EQ(mail.lastError(), "The mail submission program " + dir.file("no-such-program") +
                                    " could not be started: No such "
                                    "file or directory");
    // An invalid address produces this Information box instead of the send-error dialog that the
    // earlier failure showed.
    op.expect(BoxKind::Information, Buttons::Ok,
              "Submission Program Sending Error.  You can change your sending method under View|Options, "
              "Sending.",
              Answer::Ok);
    EXPECT_FALSE(send(0, {"not an address"}));
}

TEST_F(SendMethods, ATestMessageOpensInTheMailProgramInsteadOfBeingSubmitted) {
    std::string opened;
    // With the test flag set, the message goes to this hook as a file path; returning true reports
    // that opening succeeded.
    mail.openInMailProgram = [&](const std::string &path) {
        opened = path;
        return true;
    };
    ASSERT_TRUE(
        mail.SendEmail(true, {"a@example.com"}, {}, {}, "Test", "Body", "", false, {}, true, 0, true));
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.substr(opened.size() - 4), ".eml");
    // The submission program never ran, because it would have created this file.
    EXPECT_FALSE(dir.exists("sendmail.in"));
    std::remove(opened.c_str());
}

TEST_F(SendMethods, CdoAndOleStoreADraftInTheMaildirStore) {
    // Maildir delivery writes into tmp and then moves the file into new, so the checks below need
    // two files in new and none left in tmp.
    std::string drafts = dir.path() + "Mail/.Drafts/new";
    ASSERT_TRUE(mail.SendEmail(false, {"a@example.com"}, {}, {"h@example.com"}, "CDO", "<b>x</b>", "", true,
                               {}, true, 1, true));
    ASSERT_TRUE(
        mail.SendEmail(false, {"a@example.com"}, {}, {}, "OLE", "<b>x</b>", "", true, {}, true, 2, true));
    auto files = filesIn(drafts);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(filesIn(dir.path() + "Mail/.Drafts/tmp").empty());
    std::sort(files.begin(), files.end());
    bool sawCdo = false, sawOle = false;
    for (const auto &f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ParsedMail p(bytes);
        if (p.subject() == "CDO") {
            sawCdo = true;
            // The CDO message was sent with the HTML flag set, but only plain text is expected in
            // the draft; the OLE draft keeps text/html.
            EXPECT_EQ(p.layout(), "text/plain") << "CDO carries plain text only";
            EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_BCC).size(), 1u);
        } else {
            sawOle = true;
            EXPECT_EQ(p.layout(), "text/html");
        }
    }
    EXPECT_TRUE(sawCdo && sawOle);
    auto log = sendLog();
    // Index 1 is read because index 0 is the empty line that opens each e-mail's block in the log.
    EXPECT_EQ(log[1], "Sending Message with CDO");
    EXPECT_NE(std::find(log.begin(), log.end(), "Sending Message with the mail store"), log.end());

    // Here an unreadable attachment gives two boxes in order, the attachment error and then the
    // method error; the draft count stays at 2, so a failed send writes no draft.
    settings.UseRedemption = false;
    op.expect(BoxKind::Information, Buttons::Ok,
              "Error attaching the file, /nonexistent.pdf: the file cannot be read", Answer::Ok)
        .expect(BoxKind::Information, Buttons::Ok,
                "OLE Sending Sending Error.  You can change your sending method under View|Options, Sending.",
                Answer::Ok);
    EXPECT_FALSE(mail.SendEmail(false, {"a@example.com"}, {}, {}, "x", "x", "", false, {"/nonexistent.pdf"},
                                true, 2, true));
    EXPECT_EQ(filesIn(drafts).size(), 2u);
}

// With an IMAP store the drafts go to the server's Drafts folder (made when missing); a store that
// cannot be reached fails the e-mail with the reason.
TEST_F(SendMethods, CdoAndOleStoreADraftOnTheImapServer) {
    Dovecot imap;
    useImapServer(settings, imap);
    // send() uses the fixture's subject "Subject", which is why the sorted subjects below are
    // "OLE" and "Subject".
    ASSERT_TRUE(send(1)) << mail.lastError();
    ASSERT_TRUE(
        mail.SendEmail(false, {"a@example.com"}, {}, {}, "OLE", "<b>x</b>", "", true, {}, true, 2, true))
        << mail.lastError();
    store::ImapStore server(store::imapAccountOf(settings));
    auto drafts = server.items("Drafts");
    ASSERT_EQ(drafts.size(), 2u);
    std::vector<std::string> subjects;
    for (const auto &d : drafts) {
        std::string bytes = *server.readItem("Drafts", d.id);
        subjects.push_back(ParsedMail(bytes).subject());
        // Every LF in the stored bytes must be preceded by a CR, unlike the LF-only message given
        // to the local submission program.
        for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
            ASSERT_EQ(bytes[at - 1], '\r') << "IMAP carries CRLF line ends";
    }
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"OLE", "Subject"}));

    // The first case has an empty server host and the second a wrong password; each must fail with
    // a text containing the given reason.
    struct Case {
        const char *host, *password, *reason;
    } cases[] = {{"", Dovecot::password(), "No IMAP server is set"},
                 {"127.0.0.1", "wrong", "refused the login of alice"}};
    for (const Case &k : cases) {
        settings.MailStore.Host = k.host;
        settings.MailStorePassword = k.password;
        // The dialog's text is checked through sendErrorsShown below, because the reason is
        // appended after this fixed prefix.
        op.expectSendError("Sending of message with CDO failed with the error: \r\n\r\n", {}, true);
        EXPECT_FALSE(send(1));
        EXPECT_NE(mail.lastError().find(k.reason), std::string::npos) << mail.lastError();
        EXPECT_NE(op.sendErrorsShown.back().find(k.reason), std::string::npos);
    }
    // Neither failed attempt added a draft, so the server still holds the two from the start of
    // the test.
    EXPECT_EQ(server.items("Drafts").size(), 2u);
}

// A draft goes to the folder the server marks \Drafts (RFC 6154) when there is one, whatever its
// name; else to "Drafts".
TEST_F(SendMethods, DraftsGoToTheFolderTheServerMarksForDrafts) {
    // Each case is written into the server's mailbox configuration: a folder marked \Drafts is
    // used under any name, including a nested one, while a server with only \Sent or with no
    // special-use folder gets "Drafts".
    struct Case {
        const char *namespaceConfig, *folder;
    } cases[] = {
        {"mailbox Brouillons {\n  special_use = \\Drafts\n  auto = create\n}\n", "Brouillons"},
        {"mailbox Projects/Pending {\n  special_use = \\Drafts\n  auto = create\n}\n", "Projects/Pending"},
        {"mailbox Sent {\n  special_use = \\Sent\n  auto = create\n}\n", "Drafts"},
        {"", "Drafts"},
    };
    for (const Case &k : cases) {
        DovecotOptions options;
        options.namespaceConfig = k.namespaceConfig;
        // A new server is started for each case, so folders created in one case never reach the
        // next.
        Dovecot imap(options);
        useImapServer(settings, imap);
        ASSERT_TRUE(send(1)) << mail.lastError();
        store::ImapStore server(store::imapAccountOf(settings));
        EXPECT_EQ(server.draftsFolder(), k.folder);
        ASSERT_TRUE(server.folderExists(k.folder)) << k.folder;
        EXPECT_EQ(server.items(k.folder).size(), 1u) << k.folder;
        // When the marked folder is used, no "Drafts" folder may be created beside it.
        if (std::string(k.folder) != "Drafts") {
            EXPECT_FALSE(server.folderExists("Drafts")) << k.folder;
        }
    }
}

TEST_F(SendMethods, TheRelayIsNeverStarted) {
    op.expect(BoxKind::Information, Buttons::Ok, "Error registering SMTP Server!", Answer::Ok);
    // Method 4 always fails with the box scripted above, and the submission program is not run as
    // a fallback.
    EXPECT_FALSE(send(4));
    EXPECT_FALSE(dir.exists("sendmail.in"));
}

TEST_F(SendMethods, TheRelayQuestionSwitchesToSingleRecipients) {
    settings.EmailMethod = 4;
    int perEmail = 50;
    op.expect(BoxKind::Information, Buttons::YesNo,
              "Using the ORV SMTP Server requires the server to send out messages individually (i.e. one "
              "e-mail per "
              "recipient).  Do you want to permanently change your send option to single recipients?",
              Answer::No);
    // Answering No still sets this call to one recipient per e-mail, but the stored recipient
    // count stays at 250.
    outgoing::RelayQuestion(settings, op, perEmail);
    EXPECT_EQ(perEmail, 1);
    EXPECT_EQ(settings.MessageRecipientCount, 250);
    perEmail = 50;
    op.expect(BoxKind::Information, Buttons::YesNo,
              "Using the ORV SMTP Server requires the server to send out messages individually (i.e. one "
              "e-mail per "
              "recipient).  Do you want to permanently change your send option to single recipients?",
              Answer::Yes);
    // Answering Yes makes the single-recipient choice permanent by storing 1 in the settings.
    outgoing::RelayQuestion(settings, op, perEmail);
    EXPECT_EQ(settings.MessageRecipientCount, 1);
    // For any method other than 4 no question is scripted and the per-e-mail count is left at 50.
    settings.EmailMethod = 3;
    perEmail = 50;
    outgoing::RelayQuestion(settings, op, perEmail);
    EXPECT_EQ(perEmail, 50);
}

TEST_F(SendMethods, TheMethodChooserKeepsItsRules) {
    // The SMTP host is cleared so that choosing method 3 must open the SMTP settings dialog.
    settings.EmailSoftware = 5; // another mail program: the Drafts methods are not offered
    settings.SMTPHost.clear();
    int smtpDialogs = 0;
    outgoing::SettingsDialogs dialogs;
    // The first call returns false to act as a cancel, which sends the chooser back to its prompt;
    // the second fills in a host, so choosing 3 then succeeds.
    dialogs.smtpSettings = [&] {
        ++smtpDialogs;
        if (smtpDialogs == 1)
            return false; // cancelled: the chooser stays open
        settings.SMTPHost = "mail.example.org";
        return true;
    };
    const std::string smtpText =
        "You have selected the SMTP sending method.  Please enter your SMTP settings!";
    // The sequence is: "1" is refused for this mail program, "3" opens the SMTP dialog, which is
    // cancelled, and "3" again opens the dialog, which now sets the host, so two SMTP dialogs in
    // total.
    op.expectInput("E-mail Sending Method", "1")
        .expect(BoxKind::Information, Buttons::Ok, "Please select one of the available sending options.",
                Answer::Ok)
        .expectInput("E-mail Sending Method", "3")
        .expect(BoxKind::Information, Buttons::Ok, smtpText, Answer::Ok)
        .expectInput("E-mail Sending Method", "3")
        .expect(BoxKind::Information, Buttons::Ok, smtpText, Answer::Ok);
    EXPECT_EQ(outgoing::GetSendingMethod(settings, op, 0, false, dialogs), 3);
    EXPECT_EQ(smtpDialogs, 2);

    // Cancel keeps the current method; the relay needs a sender address first.
    op.expectInput("E-mail Sending Method", std::nullopt);
    // A cancelled prompt returns the current method unchanged, even 7, which is outside the listed
    // methods.
    EXPECT_EQ(outgoing::GetSendingMethod(settings, op, 7, false, dialogs), 7);
    settings.SMTPEmail.clear();
    // Without a sender address, choosing 4 shows the settings box and asks again; no relay dialog
    // is set in dialogs, so the user cancels and the current 0 comes back.
    op.expectInput("E-mail Sending Method", "4")
        .expect(BoxKind::Information, Buttons::Ok,
                "You have selected the SMTP Server method.  Please enter your SMTP Server settings!",
                Answer::Ok)
        .expectInput("E-mail Sending Method", std::nullopt);
    EXPECT_EQ(outgoing::GetSendingMethod(settings, op, 0, false, dialogs), 0);
    // Restricted: MAPI is not offered either.
    settings.EmailSoftware = 1;
    // With EmailSoftware 1 and the restricted flag, "0" is refused while "2" is accepted.
    op.expectInput("E-mail Sending Method", "0")
        .expect(BoxKind::Information, Buttons::Ok, "Please select one of the available sending options.",
                Answer::Ok)
        .expectInput("E-mail Sending Method", "2");
    EXPECT_EQ(outgoing::GetSendingMethod(settings, op, 2, true, dialogs), 2);
}
