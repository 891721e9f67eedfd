// The send dialog from the File menu over a list of three entries (two in the group "gold") and an
// SMTP sink on 127.0.0.1: a rich-text message with a picture, a link and merge fields previewed and
// sent to the group, read back as MIME; a plain-text message; the HTML-versus-method and
// merge-field checks with their questions; ready-made HTML loaded, kept, edited outside and pasted;
// and a logged message viewed and resent from the logs viewer.
// GMime first: its headers use a name that Qt's headers define as a macro.
#include "support/mime_reader.h"

#include "outgoing/mail_log.h"
#include "support/desktop_fixture.h"
#include "support/smtp_sink.h"
#include "ui/outgoing/preview_browser.h"
#include "ui/outgoing/rich_text.h"
#include "ui/outgoing/tdlg_create_link.h"
#include "ui/outgoing/tdlg_default_field_vals.h"
#include "ui/outgoing/tdlg_message_preview.h"
#include "ui/outgoing/tdlg_sched_send.h"
#include "ui/outgoing/tdlg_send_mail.h"
#include "ui/views/list_view_panel.h"
#include "ui/views/search_panel.h"
#include "ui/views/tdlg_errors.h"
#include "views/list_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

// The opening words of the question asked when merge fields meet several recipients per e-mail.
// Expectations in this file give the start of a box's text.
const char *const kMergeQuestion = "You are currently using the option of sending messages to multiple "
                                   "recipients, but you have entered custom salutation fields";

// One leaf of a parsed message: its MIME type, its Content-ID if it has one, and its body.
struct Leaf {
    std::string type, contentId, text;
};

// Walks the parsed message's leaves in order. Text parts are read through ParsedMail::text and
// every other part through ParsedMail::content, so a picture's byte count can be compared with its
// file.
std::vector<Leaf> leavesOf(const ParsedMail &mail) {
    std::vector<Leaf> out;
    for (GMimeObject *leaf : mail.leaves()) {
        Leaf l;
        // GMime allocates the type string for the caller, hence the g_free once it is copied.
        char *type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(leaf));
        l.type = type;
        g_free(type);
        // A part without a Content-ID leaves the field empty.
        if (const char *id = g_mime_object_get_content_id(leaf))
            l.contentId = id;
        // rfind with position 0 tests whether the type starts with "text/".
        l.text = l.type.rfind("text/", 0) == 0 ? ParsedMail::text(leaf) : ParsedMail::content(leaf);
        out.push_back(l);
    }
    return out;
}

// Returns the first leaf of the type, or null. The pointer stays valid only while the vector it
// points into lives.
const Leaf *leafOfType(const std::vector<Leaf> &leaves, const std::string &type) {
    for (const auto &l : leaves)
        if (l.type == type)
            return &l;
    return nullptr;
}

// After SetUp, the group "gold" holds ann and bob, and cat is in "silver"; the sink receives
// whatever the dialog sends over SMTP.
class SendDialogTest : public DesktopWithList {
protected:
    SmtpSink sink;

    void SetUp() override {
        // All three addresses start in "gold"; the update below moves cat out, leaving two in the
        // group.
        startWithList({"gold", "silver"}, {"ann@example.org", "bob@example.org", "cat@example.org"}, "gold");
        // Only Ann has a salutation, so Bob's first name comes from DefaultFirstName, "Friend".
        sql("UPDATE mailist SET Salutation = 'Ann', Name = 'Ann Lee' WHERE Item = 'ann@example.org'");
        sql("UPDATE mailist SET Category = 'silver' WHERE Item = 'cat@example.org'");
        auto &s = app.settings;
        s.EmailMethod = 3;
        s.EmailSoftware = 5;
        s.SMTPName = "List Owner";
        s.SMTPEmail = "owner@example.org";
        s.SMTPHost = "127.0.0.1";
        s.SMTPPort = sink.port();
        s.Check4InternetConnection = false;
        s.DefaultFirstName = "Friend";
        // At 250 recipients per e-mail a whole group goes in one e-mail unless merge fields force
        // one each: 2 recipients at 250 per e-mail estimate 1 e-mail.
        s.MessageRecipientCount = 250;
    }
    // The list view showing the group "gold" (tab 2), or the whole list.
    void showGold() {
        // A mode string begins with its tab number: "2" for the group filter, "1" for the whole
        // list. The send dialog takes its recipients and its BCC label from what the list view
        // shows.
        frmmain->listView->view.SetCurrentMode("2" + views::groupFilterExpression({"gold"}, true));
    }
    void showAll() { frmmain->listView->view.SetCurrentMode("1"); }

    // The next send dialog, driven by act; a dialog still open afterwards is cancelled. Without
    // except the dialog is opened from the File menu here; with it (the window below the coming
    // dialog) the caller opens it.
    void withSendDialog(std::function<void(ui::TdlgSendMail &)> act, QWidget *except = nullptr) {
        // The flag is shared and act is captured by value because, when except is given, this
        // function returns before the dialog opens and the handler runs later.
        auto shown = std::make_shared<bool>(false);
        whenModal(
            [act, shown](QWidget *w) {
                auto *d = qobject_cast<ui::TdlgSendMail *>(w);
                ASSERT_NE(d, nullptr) << w->metaObject()->className();
                *shown = true;
                act(*d);
                if (d->isVisible())
                    d->btnCancel->click();
            },
            except);
        // The caller opens the dialog later, so shown cannot be checked here.
        if (except)
            return;
        frmmain->findChild<QAction *>("btnsendClick")->trigger();
        EXPECT_TRUE(*shown);
    }
    std::int64_t mailLogCount() {
        listdb::Statement s(app.db.handle(), "SELECT count(*) FROM maillog");
        // -1 tells a failed query apart from an empty log.
        return s.step() ? s.getInt64(0) : -1;
    }
    QAction *fieldItem(ui::TdlgSendMail &d, const char *field) {
        // Menu items are matched by their tool tip, which holds the field's marker, such as
        // %FIRST_NAME%.
        for (QAction *a : d.popField->actions())
            if (a->toolTip() == field)
                return a;
        ADD_FAILURE() << "no menu item for " << field;
        return nullptr;
    }
    // Key clicks go through the widget's own key handling, as typing does.
    static void type(QWidget *w, const char *text) { QTest::keyClicks(w, text); }
};

TEST_F(SendDialogTest, RichTextWithPictureLinkAndMergeFieldsReachesEachMemberOfTheGroup) {
    const std::string picture = home.file("logo.png");
    // A 6 by 6 picture; its file size is compared with the sent image part below.
    QImage(6, 6, QImage::Format_RGB32).save(QString::fromStdString(picture));
    home.write("agenda.txt", "agenda");
    std::string plainOfEditor;
    showGold();
    withSendDialog([&](ui::TdlgSendMail &d) {
        EXPECT_EQ(d.windowTitle(), "Send message to your mailing list");
        // Two gold recipients at 250 per e-mail: 2 / 250, rounded up, is 1 e-mail.
        EXPECT_EQ(d.lblcount->text(), "Estimated: 2 Recipients,  250 Recip. per E-mail,  1 E-mails");
        EXPECT_EQ(d.edtBCC->text(), "Contacts from Selected Groups");
        EXPECT_FALSE(d.chkHTML->isChecked());
        EXPECT_FALSE(d.actBold->isEnabled()); // formatting only with HTML on
        d.chkHTML->click();
        EXPECT_TRUE(d.actBold->isEnabled());
        EXPECT_TRUE(d.pgcMessage->isTabVisible(ui::TdlgSendMail::PreviewPage));

        d.edtMessageSubject->setFocus();
        type(d.edtMessageSubject, "News for ");
        // Inserting a field while 250 recipients share an e-mail asks the question; Yes sets one
        // recipient per e-mail.
        op.expect(BoxKind::Confirmation, Buttons::YesNo, kMergeQuestion, Answer::Yes, true);
        fieldItem(d, "%FIRST_NAME%")->trigger(); // into the subject, which has the focus
        op.verifyDone();
        EXPECT_EQ(d.edtMessageSubject->text(), "News for %FIRST_NAME%");
        EXPECT_EQ(d.RecipientsPerEmail, 1);
        // Two recipients at one per e-mail estimate two e-mails.
        EXPECT_EQ(d.lblcount->text(), "Estimated: 2 Recipients,  1 Recip. per E-mail,  2 E-mails");

        d.Editor->setFocus();
        type(d.Editor, "Dear ");
        fieldItem(d, "%FIRST_NAME%")->trigger(); // one e-mail each already: no question again
        type(d.Editor, ", ");
        d.activateWindow(); // the window's keys reach the active window only
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        // Control+B turns bold on for the typed words. actBold shows checked, and triggering it
        // turns bold off again.
        QTest::keyClick(d.Editor, Qt::Key_B, Qt::ControlModifier); // bold on
        type(d.Editor, "big news");
        EXPECT_TRUE(d.actBold->isChecked());
        d.actBold->trigger(); // and off
        QTest::keyClick(d.Editor, Qt::Key_Return);
        // The file chooser is replaced so the picture is chosen without a dialog; the editor then
        // holds the marker %IMAGE1%.
        d.chooseOpenFile = [&](const QString &, const QString &) { return QString::fromStdString(picture); };
        d.actImage->trigger();
        type(d.Editor, " Read ");
        whenModal(
            [](QWidget *w) {
                auto *link = qobject_cast<ui::TdlgCreateLink *>(w);
                ASSERT_NE(link, nullptr);
                EXPECT_EQ(link->cmbType->currentText(), "http://");
                link->edtLink->setText("www.example.org/news");
                link->edtText->setText("our page");
                link->accept();
            },
            &d);
        d.actLink->trigger();
        // The editor holds markers: %IMAGE1% for the picture, and %LINK1% and %LINKEND% around the
        // link text.
        EXPECT_EQ(d.Editor->toPlainText(),
                  "Dear %FIRST_NAME%, big news\n%IMAGE1% Read %LINK1%our page%LINKEND%");
        plainOfEditor = d.Editor->toPlainText().toStdString();

        // The preview: the picture from its file, the link as a link, the fields still as fields.
        d.pgcMessage->setCurrentIndex(ui::TdlgSendMail::PreviewPage);
        const QString shown = d.ShowHTML->toHtml();
        EXPECT_TRUE(shown.contains("logo.png")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("http://www.example.org/news")) << shown.toStdString();
        EXPECT_TRUE(d.ShowHTML->toPlainText().contains("Dear %FIRST_NAME%, big news"));
        const QImage shownPicture =
            d.ShowHTML->loadResource(QTextDocument::ImageResource, QUrl("logo.png")).value<QImage>();
        EXPECT_EQ(shownPicture.size(), QSize(6, 6));
        d.pgcMessage->setCurrentIndex(ui::TdlgSendMail::BodyPage); // no custom HTML: no question
        // an attachment: the HTML then travels with its plain alternative
        d.chooseAttachments = [&] { return QStringList{QString::fromStdString(home.file("agenda.txt"))}; };
        d.btnAttach->click();

        // The report counts the two recipients of the group.
        op.expect(BoxKind::Information, Buttons::Ok,
                  "Your e-mails to 2 recipients have been sent via your ISP's SMTP server.", Answer::Ok,
                  true);
        d.btnSend->click();
        op.verifyDone();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(app.settings.MessageRecipientCount, 250); // one e-mail each for this sending only
    EXPECT_TRUE(app.settings.chkhtmlchecked);           // the format is remembered

    ASSERT_TRUE(sink.waitForMessages(2));
    // Ann's salutation gives her first name; Bob has none and gets the default "Friend".
    std::map<std::string, std::string> firstNames{{"ann@example.org", "Ann"}, {"bob@example.org", "Friend"}};
    for (const auto &mail : sink.messages()) {
        ASSERT_EQ(mail.rcptTo.size(), 1u);
        const std::string first = firstNames.at(mail.rcptTo[0]);
        ParsedMail parsed(mail.bytes);
        EXPECT_EQ(parsed.subject(), "News for " + first);
        const auto leaves = leavesOf(parsed);
        const Leaf *html = leafOfType(leaves, "text/html"), *plain = leafOfType(leaves, "text/plain"),
                   *png = leafOfType(leaves, "image/png");
        // The plain text and the HTML with its picture form an alternative part, and agenda.txt
        // follows as a text/plain attachment.
        ASSERT_EQ(parsed.layout(),
                  "multipart/mixed(multipart/alternative(text/plain,multipart/related(text/html,image/png)),"
                  "text/plain)");
        ASSERT_TRUE(html && plain && png);
        EXPECT_NE(html->text.find("Dear " + first + ","), std::string::npos) << html->text;
        EXPECT_NE(html->text.find("<B>"), std::string::npos) << html->text;
        EXPECT_NE(html->text.find("HREF=\"http://www.example.org/news\""), std::string::npos) << html->text;
        ASSERT_FALSE(png->contentId.empty());
        // The HTML points at the picture by its Content-ID, not by a file name.
        EXPECT_NE(html->text.find("cid:" + png->contentId), std::string::npos) << html->text;
        // The picture travels as its file's bytes, so the sizes are equal.
        EXPECT_EQ(png->text.size(), static_cast<size_t>(std::filesystem::file_size(picture)));
        EXPECT_NE(plain->text.find("Dear " + first + ", big news"), std::string::npos) << plain->text;
    }
    // The mail log keeps the rich text as typed (fields unmerged); it opens again.
    const auto logged = outgoing::listMailLog(app.db);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].subject, "News for %FIRST_NAME%");
    EXPECT_TRUE(logged[0].isHtml);
    // The attachments are logged with the agenda first and the inserted picture after it.
    EXPECT_EQ(logged[0].attachments, (std::vector<std::string>{home.file("agenda.txt"), picture}));
    QTextDocument reopened;
    ui::openRtf(reopened, logged[0].body);
    // The logged rich text opens to the editor's plain text, markers included.
    EXPECT_EQ(reopened.toPlainText().toStdString(), plainOfEditor);
}

TEST_F(SendDialogTest, PlainTextGoesToTheWholeListInOneEmail) {
    showAll();
    withSendDialog([&](ui::TdlgSendMail &d) {
        // Three entries at 250 per e-mail make one e-mail.
        EXPECT_EQ(d.lblcount->text(), "Estimated: 3 Recipients,  250 Recip. per E-mail,  1 E-mails");
        EXPECT_FALSE(d.pgcMessage->isTabVisible(ui::TdlgSendMail::PreviewPage));
        d.edtMessageSubject->setText("Plain news");
        d.Editor->setFocus();
        // "100%", with no field name after it, arrives unchanged.
        type(d.Editor, "Hello all, 100% plain.");
        op.expect(BoxKind::Information, Buttons::Ok, "Your e-mails to 3 recipients have been sent",
                  Answer::Ok, true);
        d.btnSend->click();
        op.verifyDone();
    });
    ASSERT_TRUE(sink.waitForMessages(1));
    const auto mail = sink.messages().at(0);
    // All three recipients are in one message's envelope.
    EXPECT_EQ(mail.rcptTo.size(), 3u);
    ParsedMail parsed(mail.bytes);
    EXPECT_EQ(parsed.layout(), "text/plain");
    EXPECT_EQ(parsed.subject(), "Plain news");
    EXPECT_NE(ParsedMail::text(parsed.leaves().at(0)).find("Hello all, 100% plain."), std::string::npos);
    EXPECT_TRUE(parsed.addresses(GMIME_ADDRESS_TYPE_TO).empty()); // the list in hidden copies
}

TEST_F(SendDialogTest, ScheduleKeepsTheMessageAsAnItemAndClosesTheDialog) {
    showAll();
    bool scheduled = false;
    withSendDialog([&](ui::TdlgSendMail &d) {
        d.edtMessageSubject->setText("Later news");
        d.Editor->setFocus();
        type(d.Editor, "Sent by the schedule.");
        // The schedule dialog runs modally from btnSchedule, so its handler goes in first.
        whenModal(
            [&](QWidget *w) {
                auto *dialog = qobject_cast<ui::TdlgSchedSend *>(w);
                ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
                dialog->edtName->setText("Later");
                dialog->btnOK->click();
                scheduled = true;
            },
            &d);
        d.btnSchedule->click();
        EXPECT_FALSE(d.isVisible()) << "the message now lives in the schedule";
    });
    ASSERT_TRUE(scheduled);
    // One row in the schedule table confirms the stored item.
    listdb::Statement s(app.db.handle(), "SELECT count(*) FROM mailschd");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.getInt64(0), 1);
    EXPECT_EQ(sink.messages().size(), 0u) << "nothing is sent before the item is due";
}

TEST_F(SendDialogTest, SearchResultsAreTheRecipientsNotTheTablesOldFlags) {
    sql("UPDATE mailist SET SearchHit = 1 WHERE Item = 'cat@example.org'"); // left by an older program
    ui::ListViewPanel &list = *frmmain->listView;
    // Tab 3 holds the search panel; Enter runs the search for "ann".
    list.tbcDatabase->setCurrentIndex(3);
    list.pnlSearch->edtSearchtext->setText("ann");
    QTest::keyClick(list.pnlSearch->edtSearchtext, Qt::Key_Return);
    withSendDialog([&](ui::TdlgSendMail &d) {
        // The estimate counts one recipient: the search's hit, and not cat, whose flag was set in
        // the table beforehand.
        EXPECT_EQ(d.lblcount->text(), "Estimated: 1 Recipients,  250 Recip. per E-mail,  1 E-mails");
        EXPECT_EQ(d.edtBCC->text(), "Contacts from Current Search");
        d.edtMessageSubject->setText("Found you");
        d.Editor->setPlainText("Hello");
        op.expect(BoxKind::Information, Buttons::Ok, "Your e-mails to 1 recipients have been sent",
                  Answer::Ok, true);
        d.btnSend->click();
        op.verifyDone();
    });
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_EQ(sink.messages().at(0).rcptTo, std::vector<std::string>{"ann@example.org"});
}

TEST_F(SendDialogTest, TypedRecipientsWithAnInvalidLine) {
    showAll();
    withSendDialog([&](ui::TdlgSendMail &d) {
        whenModal(
            [](QWidget *w) {
                // The recipients dialog is found by its object name; its current-selection choice
                // is disabled here.
                ASSERT_EQ(w->objectName(), "dlgAddRecip");
                EXPECT_FALSE(w->findChild<QRadioButton *>("rdbCurrentSelection")->isEnabled());
                w->findChild<QRadioButton *>("rdbManual")->setChecked(true);
                // One line has a display name that contains a comma; the other line is not an
                // address.
                w->findChild<QPlainTextEdit *>("memCustom")
                    ->setPlainText("Lee, Zed <zed@example.org>\nnot-an-address");
                static_cast<QDialog *>(w)->accept();
            },
            &d);
        d.btnRecipients->click();
        // Both lines count in the estimate. Only the valid one is sent, and the report says one
        // was rejected.
        EXPECT_EQ(d.lblcount->text(), "Estimated: 2 Recipients,  250 Recip. per E-mail,  1 E-mails");
        EXPECT_EQ(d.edtBCC->text(), "Manually Entered Contacts");
        d.edtMessageSubject->setText("Hello");
        d.Editor->setPlainText("Typed list");
        op.expect(BoxKind::Information, Buttons::Ok,
                  "Your e-mails to 1 recipients have been sent via your ISP's SMTP server.\r\n\r\n1 of the "
                  "specified addresses were rejected as invalid.",
                  Answer::Ok, true);
        d.btnSend->click();
        op.verifyDone();
    });
    ASSERT_TRUE(sink.waitForMessages(1));
    // The display name is dropped; only zed's address is in the envelope.
    EXPECT_EQ(sink.messages().at(0).rcptTo, std::vector<std::string>{"zed@example.org"});
}

TEST_F(SendDialogTest, ChecksBeforeSendingAskAndStopOrSwitch) {
    showGold();
    app.settings.EmailMethod = 0; // the submission program: no HTML
    withSendDialog([&](ui::TdlgSendMail &d) {
        d.chkHTML->click();
        d.edtMessageSubject->setText("Hello");
        d.Editor->setFocus();
        type(d.Editor, "Hi %FIRST_NAME%, see you");

        // HTML with a method that cannot send it: Cancel stops, nothing logged or sent.
        op.expect(BoxKind::Confirmation, Buttons::YesNo, kMergeQuestion, Answer::Yes, true);
        op.expect(
            BoxKind::Information, Buttons::OkCancel,
            "You are currently using an e-mail sending method which does not support HTML, however your "
            "current message is formatted with HTML (Rich Text formatting).  Do you ORV to change to the "
            "SMTP method instead?",
            Answer::Cancel, true);
        d.btnSend->click();
        op.verifyDone();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(mailLogCount(), 0);

        // Fields typed by hand with several recipients per e-mail: No stops.
        d.chkHTML->click();
        EXPECT_EQ(d.Editor->toPlainText(), "Hi %FIRST_NAME%, see you");
        app.settings.EmailMethod = 3;
        // No to the merge question stops the sending as well.
        op.expect(BoxKind::Confirmation, Buttons::YesNo, kMergeQuestion, Answer::No, true);
        d.btnSend->click();
        op.verifyDone();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(mailLogCount(), 0);

        // HTML again, method 0: OK to SMTP after its settings dialog, Yes to one e-mail each: sent.
        app.settings.EmailMethod = 0;
        d.chkHTML->click();
        int settingsShown = 0;
        // The SMTP settings dialog is replaced by a counter that returns true, as if its OK were
        // pressed.
        d.smtpSettingsDialog = [&] { return ++settingsShown > 0; };
        op.expect(BoxKind::Confirmation, Buttons::YesNo, kMergeQuestion, Answer::Yes, true);
        // OK switches to SMTP. The switch is kept in the settings, while the choice of one e-mail
        // each is not.
        op.expect(BoxKind::Information, Buttons::OkCancel, "You are currently using an e-mail sending method",
                  Answer::Ok, true);
        op.expect(BoxKind::Information, Buttons::Ok,
                  "Your e-mails to 2 recipients have been sent via your ISP", Answer::Ok, true);
        d.btnSend->click();
        op.verifyDone();
        // The settings dialog is shown exactly once.
        EXPECT_EQ(settingsShown, 1);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(app.settings.EmailMethod, 3);
    EXPECT_EQ(app.settings.MessageRecipientCount, 250);
    ASSERT_TRUE(sink.waitForMessages(2));
    EXPECT_EQ(mailLogCount(), 1);
}

TEST_F(SendDialogTest, TestMessageGoesToTheTypedAddressOnly) {
    showGold();
    // The signature lines are placed under an empty first line of the editor.
    app.settings.Signature = {"-- ", "The Club"};
    withSendDialog([&](ui::TdlgSendMail &d) {
        EXPECT_EQ(d.Editor->toPlainText(), "\n-- \nThe Club"); // the signature below an empty line
        d.edtMessageSubject->setText("Try %FIRST_NAME%");
        d.Editor->setFocus();
        type(d.Editor, "Testing");
        op.expectInput("Test Message Recipient", std::string("me@example.net"));
        op.expect(BoxKind::Confirmation, Buttons::YesNo, kMergeQuestion, Answer::Yes, true);
        op.expect(BoxKind::Information, Buttons::Ok, "Sending of your test message has completed!",
                  Answer::Ok);
        d.btnTest->click();
        op.verifyDone();
        EXPECT_TRUE(d.isVisible()); // the dialog stays for the real sending
    });
    ASSERT_TRUE(sink.waitForMessages(1));
    const auto mail = sink.messages().at(0);
    EXPECT_EQ(mail.rcptTo, std::vector<std::string>{"me@example.net"});
    // Fields in a test message take test values: %FIRST_NAME% becomes Test_First_Name.
    EXPECT_EQ(ParsedMail(mail.bytes).subject(), "Try Test_First_Name");
    // A test sending writes no mail log record.
    EXPECT_EQ(mailLogCount(), 0);
}

TEST_F(SendDialogTest, EditorFilesFieldDefaultsAndSwitchingHtmlOff) {
    showAll();
    QTextDocument letter;
    QTextCursor c(&letter);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText("From a file", bold);
    // A bold line with a page colour, written as rich text for the dialog to open.
    home.write("letter.rtf", ui::writeRtf(letter, QColor("#E0FFE0")));
    withSendDialog([&](ui::TdlgSendMail &d) {
        // A rich-text file turns HTML on and opens with its formatting and page colour.
        d.chooseOpenFile = [&](const QString &, const QString &) {
            return QString::fromStdString(home.file("letter.rtf"));
        };
        d.actOpen->trigger();
        EXPECT_TRUE(d.chkHTML->isChecked());
        EXPECT_EQ(d.Editor->toPlainText(), "From a file");
        EXPECT_EQ(d.pageColour, QColor("#E0FFE0"));
        QTextCursor at(d.Editor->document());
        // charFormat gives the format of the character before the cursor, so position 1 reads the
        // first letter.
        at.setPosition(1);
        EXPECT_GT(at.charFormat().fontWeight(), QFont::Normal);

        // Saved as rich text and as plain text.
        const std::string rtf = home.file("saved.rtf"), txt = home.file("saved.txt");
        // The file chooser returns a .rtf name, then a .txt name; the same action writes rich
        // text, then plain text.
        d.chooseSaveFile = [&](const QString &, const QString &) { return QString::fromStdString(rtf); };
        d.actSave->trigger();
        QTextDocument saved;
        EXPECT_EQ(ui::openRtf(saved, home.read("saved.rtf")), QColor("#E0FFE0"));
        EXPECT_EQ(saved.toPlainText(), "From a file");
        d.chooseSaveFile = [&](const QString &, const QString &) { return QString::fromStdString(txt); };
        d.actSave->trigger();
        EXPECT_EQ(home.read("saved.txt"), "From a file");
        // The printer is sent to a PDF file instead of a device. Returning true goes on with
        // printing, and the file then starts with %PDF.
        d.printerChoice = [&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(home.file("printed.pdf")));
            return true;
        };
        d.actPrint->trigger();
        EXPECT_TRUE(home.read("printed.pdf").rfind("%PDF", 0) == 0);

        // The defaults of the fields, edited from the field menu, are kept with the settings.
        whenModal(
            [](QWidget *w) {
                auto *defaults = qobject_cast<ui::TdlgDefaultFieldVals *>(w);
                ASSERT_NE(defaults, nullptr);
                // Row 1 of the grid is First Name and row 3 is the company, whose value ends up in
                // DefaultCompany.
                EXPECT_EQ(defaults->grdValues->item(1, 0)->text(), "First Name");
                EXPECT_EQ(defaults->grdValues->item(1, 1)->text(), "Friend");
                defaults->grdValues->item(1, 1)->setText("Sir/Madam");
                defaults->grdValues->item(3, 1)->setText("Your Firm");
                static_cast<QDialog *>(defaults)->accept(); // OK
            },
            &d);
        // The menu item is found by its caption.
        for (QAction *a : d.popField->actions())
            if (a->text() == "Edit Default Field Values...")
                a->trigger();
        EXPECT_EQ(app.settings.DefaultFirstName, "Sir/Madam");
        EXPECT_EQ(app.settings.DefaultCompany, "Your Firm");

        // HTML off: the words stay, the markers of this message and the formatting go.
        d.Editor->moveCursor(QTextCursor::End);
        d.Editor->insertPlainText(" ");
        d.insertImage(QString::fromStdString(home.file("a.png")));
        d.Editor->insertPlainText(" ");
        d.insertLink("http://example.org", "site");
        d.Editor->insertPlainText(" %IMAGE2%");
        d.chkHTML->click();
        // The image's marker and the link markers go, the link's text "site" stays, and the typed
        // %IMAGE2% stays as plain text. The removed image marker leaves its two spaces side by
        // side.
        EXPECT_EQ(d.Editor->toPlainText(), "From a file  site %IMAGE2%");
        // The lists of images and links are emptied and the page colour is cleared.
        EXPECT_TRUE(d.lbxImageSource.empty());
        EXPECT_TRUE(d.lbxLinks.empty());
        EXPECT_FALSE(d.pageColour.isValid());
        EXPECT_FALSE(d.actBold->isEnabled());
        d.chkHTML->click(); // back on: what was removed stays removed
        EXPECT_EQ(d.Editor->toPlainText(), "From a file  site %IMAGE2%");
    });
    // The new defaults reach the settings file on disk.
    EXPECT_NE(home.read("Config/Settings.ini").find("Sir/Madam"), std::string::npos);
}

TEST_F(SendDialogTest, ReadyMadeHtmlIsKeptEditedOutsideAndPasted) {
    showGold();
    home.write("page.htm", "<html><body><p>Loaded page</p></body></html>");
    withSendDialog([&](ui::TdlgSendMail &d) {
        d.chooseOpenFile = [&](const QString &, const QString &) {
            return QString::fromStdString(home.file("page.htm"));
        };
        d.actOpen->trigger(); // an empty editor: no question
        EXPECT_TRUE(d.chkHTML->isChecked());
        EXPECT_TRUE(d.CustomHTMLLoaded);
        // Ready-made HTML shows on the preview page and sets CustomHTMLLoaded.
        EXPECT_EQ(d.pgcMessage->currentIndex(), ui::TdlgSendMail::PreviewPage);
        EXPECT_TRUE(d.ShowHTML->toPlainText().contains("Loaded page"));

        // Back to the body asks; No keeps the page.
        op.expect(BoxKind::Confirmation, Buttons::YesNo, "You have loaded or pasted HTML directly into ORV.",
                  Answer::No, true);
        d.pgcMessage->setCurrentIndex(ui::TdlgSendMail::BodyPage);
        op.verifyDone();
        EXPECT_EQ(d.pgcMessage->currentIndex(), ui::TdlgSendMail::PreviewPage);
        EXPECT_TRUE(d.CustomHTMLLoaded);

        // The desktop's editor saves the file; OK loads it, and later saves show as they happen.
        QString editedFile;
        // The outside editor is replaced by a check that the file it receives already holds the
        // page.
        d.openInEditor = [&](const QString &file) {
            editedFile = file;
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().contains("Loaded page"));
            return true;
        };
        op.expect(BoxKind::Information, Buttons::OkCancel,
                  "Your message has been opened in your HTML Editor.", Answer::Ok, true);
        d.btnEditor->click();
        op.verifyDone();
        // The file handed to the editor is named HTMLMessage.html.
        EXPECT_TRUE(QFileInfo(editedFile).fileName() == "HTMLMessage.html");
        EXPECT_NE(QFileInfo(editedFile).absolutePath(), QDir::tempPath()); // a folder of its own
        {
            QFile f(editedFile);
            // The file is written as the outside editor would save it; the dialog picks up the
            // change from the file.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<html><body><p>Edited outside</p></body></html>");
        }
        // QTRY_VERIFY polls until the new body appears and fails after its default five seconds.
        QTRY_VERIFY(d.edtMessageBody.contains("Edited outside"));
        EXPECT_TRUE(d.ShowHTML->toPlainText().contains("Edited outside"));
        // The draft holds the file's HTML exactly as it was written.
        EXPECT_EQ(d.draft().customHtml, "<html><body><p>Edited outside</p></body></html>");

        // Paste on the preview page: the editor holds no text, so no question.
        QApplication::clipboard()->setText("<html><body><b>Pasted</b></body></html>");
        // Pasting replaces the custom HTML with the clipboard's.
        d.btnPasteHTML->click();
        EXPECT_TRUE(d.ShowHTML->toPlainText().contains("Pasted"));
        EXPECT_TRUE(d.draft().customHtmlLoaded);

        // Yes clears the custom HTML.
        op.expect(BoxKind::Confirmation, Buttons::YesNo, "You have loaded or pasted HTML directly into ORV.",
                  Answer::Yes, true);
        d.pgcMessage->setCurrentIndex(ui::TdlgSendMail::BodyPage);
        op.verifyDone();
        EXPECT_FALSE(d.CustomHTMLLoaded);
        // Escape asks before discarding the message; Yes closes the dialog.
        op.expect(BoxKind::Confirmation, Buttons::YesNo,
                  "Are you sure that you want to close and loose the current message?", Answer::Yes);
        static_cast<QDialog &>(d).reject(); // Escape
        op.verifyDone();
        EXPECT_FALSE(d.isVisible());
    });
    // Nothing was sent, so nothing is logged.
    EXPECT_EQ(mailLogCount(), 0);
}

TEST_F(SendDialogTest, LoggedMessageIsViewedAndResentFromTheLogsViewer) {
    // A rich-text record as a sending to the group wrote it, with an attachment.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText("Resent ", bold);
    c.insertText("news for %FIRST_NAME%", QTextCharFormat());
    home.write("agenda.txt", "agenda");
    outgoing::MailLogRecord r;
    // A record shaped like one written by a sending to gold; its recipient string is the mode
    // string showGold uses.
    r.date = "2026-01-02 10:00:00";
    r.recipients = "Contacts from Selected Groups";
    r.recipientString = "2" + views::groupFilterExpression({"gold"}, true);
    r.recipientCount = 2;
    r.subject = "Old news";
    r.body = ui::writeRtf(doc, QColor("#FFFFE0"));
    r.isHtml = true;
    r.attachments = {home.file("agenda.txt")};
    outgoing::addMailLog(app.db, r);
    showAll(); // the record's own selection is restored, whatever the list view shows

    // The logs viewer opens from its menu action; SendLog selects the page of sent messages.
    withDialog<ui::Tdlgerrors>("DisplayErrors1Click", [&](ui::Tdlgerrors &viewer) {
        viewer.pages->setCurrentIndex(ui::Tdlgerrors::SendLog);
        bool previewed = false;
        // The preview opens modally from View, and the send dialog from the preview's Resend, so
        // each handler is registered before the click that opens its window.
        whenModal(
            [&](QWidget *w) {
                auto *preview = qobject_cast<ui::TdlgMessagePreview *>(w);
                ASSERT_NE(preview, nullptr);
                previewed = true;
                EXPECT_EQ(preview->windowTitle(), "View Message");
                EXPECT_EQ(preview->edtSubject->text(), "Old news");
                EXPECT_EQ(preview->edtCount->text(), "2");
                // The preview shows the logged rich text with its bold first word.
                EXPECT_EQ(preview->redMessageBody->toPlainText(), "Resent news for %FIRST_NAME%");
                QTextCursor at(preview->redMessageBody->document());
                at.setPosition(1);
                EXPECT_GT(at.charFormat().fontWeight(), QFont::Normal);
                EXPECT_EQ(preview->lbxAttachments->count(), 1);
                withSendDialog(
                    [&](ui::TdlgSendMail &d) {
                        EXPECT_EQ(d.edtMessageSubject->text(), "Old news");
                        EXPECT_TRUE(d.chkHTML->isChecked());
                        EXPECT_EQ(d.Editor->toPlainText(), "Resent news for %FIRST_NAME%");
                        // The send dialog restores the logged subject, format, page colour,
                        // attachment and group selection.
                        EXPECT_EQ(d.pageColour, QColor("#FFFFE0"));
                        EXPECT_EQ(d.lbxAttachments->count(), 1);
                        EXPECT_EQ(d.edtBCC->text(), "Contacts from Selected Groups");
                        // The field in the body brings the merge question; Yes sends one e-mail to
                        // each recipient.
                        op.expect(BoxKind::Confirmation, Buttons::YesNo, kMergeQuestion, Answer::Yes, true);
                        op.expect(BoxKind::Information, Buttons::Ok,
                                  "Your e-mails to 2 recipients have been sent", Answer::Ok, true);
                        d.btnSend->click();
                        op.verifyDone();
                    },
                    &viewer);
                preview->btnResend->click();
            },
            &viewer);
        viewer.btnView->click();
        EXPECT_TRUE(previewed);
        EXPECT_EQ(viewer.grdSendLog->rowCount(), 2); // the resend has a record of its own
    });
    ASSERT_TRUE(sink.waitForMessages(2));
    for (const auto &mail : sink.messages()) {
        ParsedMail parsed(mail.bytes);
        EXPECT_EQ(parsed.subject(), "Old news");
        const auto leaves = leavesOf(parsed);
        const Leaf *html = leafOfType(leaves, "text/html");
        ASSERT_NE(html, nullptr) << parsed.layout();
        EXPECT_NE(html->text.find("<B>"), std::string::npos);
        // The page colour goes into the HTML as BGCOLOR.
        EXPECT_NE(html->text.find("BGCOLOR=\"#FFFFE0\""), std::string::npos) << html->text;
        EXPECT_NE(leafOfType(leaves, "text/plain"), nullptr);
    }
    // Every logged body opens in the preview's editor again.
    for (const auto &logged : outgoing::listMailLog(app.db)) {
        QTextDocument again;
        ui::openRtf(again, logged.body);
        // The resend logs the same body, with its fields unmerged.
        EXPECT_EQ(again.toPlainText(), "Resent news for %FIRST_NAME%");
    }
}

} // namespace
} // namespace orv::test
