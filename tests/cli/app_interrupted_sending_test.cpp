// The application's offer of an interrupted sending at start-up (desktop and command line): the
// question with its counts, No keeping the sending for later, Yes sending to those not yet sent.
#include "app/application.h"
#include "listdb/send_list.h"
#include "outgoing/send_run.h"
#include "support/cli_runner.h"
#include "support/scripted_operator.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace orv;
using namespace orv::test;

// Three Application objects over one home stand for three starts of the program. The command line
// first sets the SMTP sender, host and port to the local sink and imports five addresses into the
// group news. The first start cancels a sending after two recipients, the second declines the
// offer and the third accepts it. The sink then shows that every address got exactly one message.
TEST(AppInterruptedSending, OfferedAtStartUpAndResumedOnYes) {
    SmtpSink sink;
    TempDir home;
    // Each setting goes through the command line's config set before any Application is built, so
    // every later Application reads them from the home.
    for (auto kv : std::vector<std::pair<std::string, std::string>>{{"SMTPEmail", "owner@example.org"},
                                                                    {"SMTPHost", "127.0.0.1"},
                                                                    {"SMTPPort", std::to_string(sink.port())},
                                                                    {"Check4InternetConnection", "false"},
                                                                    {"MessageRecipientCount", "1"}})
        ASSERT_EQ(runOrvantis(home.path(), {"config", "set", kv.first, kv.second}).exitCode, 0) << kv.first;
    // Five addresses, so both the question and the final message speak of 5 recipients.
    std::ofstream(home.file("list.txt")) << "a@example.com\nb@example.com\nc@example.com\nd@example.com\n"
                                            "e@example.com\n";
    ASSERT_EQ(
        runOrvantis(home.path(), {"--yes", "import", home.file("list.txt"), "--group", "news"}).exitCode, 0);

    {
        // A sending cancelled at its third recipient: two were sent.
        ScriptedOperator op;
        app::Application app(op, home.path());
        ASSERT_EQ(app.openEntries(), app::Application::ListOpened::Opened);
        // No sending has been interrupted yet, so the offer returns None without asking; no box is
        // expected for it.
        EXPECT_EQ(app.offerInterruptedSending(), app::Application::Interrupted::None);
        app.settings.EmailMethod = 3;
        // The send table is made before the run and before the recipients are generated into it.
        ASSERT_TRUE(listdb::CreateSendMailTable(app.db, op));
        outgoing::Recipients recipients(app.services, {});
        outgoing::MessageDraft draft;
        draft.subject = "News";
        draft.editorText = "The news.\n";
        outgoing::SendRun run(app.services, app.mailSend(), recipients, draft);
        ASSERT_TRUE(recipients.generate());
        // The cancel comes three pumps from now, at the third recipient. Its confirmation is
        // answered Yes, and the warning then reports 2 of 5.
        op.cancelAtPump(op.pumps + 3);
        op.expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel processing?",
                  Answer::Yes);
        op.expect(BoxKind::Warning, Buttons::Ok, "Your e-mails to 2 of 5 recipients", Answer::Ok, true);
        ASSERT_TRUE(run.btnSendClick());
        // The send table is freed as the run leaves it, and the list is saved, so the next start
        // finds the interrupted sending in the home.
        listdb::FreeSendMailTable(app.db, run.DeleteSendTable);
        app.saveList();
        op.verifyDone();
    }
    // One message reached the sink for each of the two recipients sent before the cancel.
    ASSERT_EQ(sink.messageCount(), 2u);
    // Both later starts expect this same text, so the count of 2 sent survives a declined offer.
    const std::string question = "A sending to 5 recipients was interrupted after 2.  Resume it now?";
    {
        // The next start asks; No keeps it for a later start.
        ScriptedOperator op;
        app::Application app(op, home.path());
        ASSERT_EQ(app.openEntries(), app::Application::ListOpened::Opened);
        op.expect(BoxKind::Confirmation, Buttons::YesNo, question, Answer::No);
        // Declined leaves the sending in place, and the third start is asked the same question
        // again.
        EXPECT_EQ(app.offerInterruptedSending(), app::Application::Interrupted::Declined);
        op.verifyDone();
    }
    {
        ScriptedOperator op;
        app::Application app(op, home.path());
        ASSERT_EQ(app.openEntries(), app::Application::ListOpened::Opened);
        op.expect(BoxKind::Confirmation, Buttons::YesNo, question, Answer::Yes);
        // The closing message counts all 5 recipients, not only the 3 still to send.
        op.expect(BoxKind::Information, Buttons::Ok,
                  "Your e-mails to 5 recipients have been sent via your ISP's SMTP server.", Answer::Ok);
        EXPECT_EQ(app.offerInterruptedSending(), app::Application::Interrupted::Resumed);
        // Resuming clears the interrupted sending, so a second offer in the same start asks
        // nothing.
        EXPECT_EQ(app.offerInterruptedSending(), app::Application::Interrupted::None);
        op.verifyDone();
    }
    // Every RCPT TO over all messages is tallied; five distinct addresses, each seen once, show
    // that resuming sent only to the three not yet reached.
    std::map<std::string, int> seen;
    for (const auto &m : sink.messages())
        for (const auto &a : m.rcptTo)
            ++seen[a];
    EXPECT_EQ(seen.size(), 5u);
    for (const auto &[address, n] : seen)
        EXPECT_EQ(n, 1) << address;
}
