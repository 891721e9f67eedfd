// The message of a sending: merge fields (order, defaults, escaping, one-line subjects), picture and
// link markers, the body from plain text, rich text and ready-made HTML, and the two checks.
#include "core/settings.h"
#include "outgoing/message_body.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::outgoing;
using core::Answer;
using core::BoxKind;
using core::Buttons;
using orv::test::ScriptedOperator;

// Every case uses the same defaults and one fixed date text, so %DATE% gives a known result. An
// empty value takes its field's default, and a default that is itself empty leaves nothing in its
// place.
TEST(MergeFields, ReplacementOrderDefaultsAndTargets) {
    const MergeDefaults defaults{"Friend", "Sir/Madam", "", "Your Company"};
    struct Case {
        const char *text;
        MergeValues values;
        MergeTarget target;
        const char *merged;
    } cases[] = {
        {"Dear %FIRST_NAME% %SURNAME%",
         {"Ann Lee", "Ann", "Lee", "", "a@x.example"},
         MergeTarget::PlainText,
         "Dear Ann Lee"},
        // Empty values fall back to their defaults; the address has none.
        {"Dear %FIRST_NAME% of %COMPANY% <%EMAIL%>",
         {},
         MergeTarget::PlainText,
         "Dear Sir/Madam of Your Company <>"},
        // Lower-case fields are not fields.
        {"Hi %first_name%", {"", "Ann", "", "", ""}, MergeTarget::PlainText, "Hi %first_name%"},
        // A value is searched by the fields replaced after its own, not by its own or earlier ones.
        {"%FULL_NAME%",
         {"%FIRST_NAME% %EMAIL%", "Ann", "", "", "a@x.example"},
         MergeTarget::PlainText,
         "Ann a@x.example"},
        {"%SURNAME% %FIRST_NAME%",
         {"", "%SURNAME%", "%FULL_NAME%", "", ""},
         MergeTarget::PlainText,
         "%FULL_NAME% %FULL_NAME%"},
        {"%FULL_NAME% %DATE%", {"%DATE%", "", "", "", ""}, MergeTarget::PlainText, "2026-12-13 2026-12-13"},
        // HTML bodies get values escaped.
        {"<p>Hello %FULL_NAME% from %COMPANY%</p>",
         {"<b>Bob</b>", "", "", "A & \"B\"", ""},
         MergeTarget::Html,
         "<p>Hello &lt;b&gt;Bob&lt;/b&gt; from A &amp; &quot;B&quot;</p>"},
        // A subject stays one line whatever the name holds.
        {"News for %FULL_NAME%",
         {"Eve\r\nBcc: all@x.example", "", "", "", ""},
         MergeTarget::Subject,
         "News for Eve  Bcc: all@x.example"},
    };
    // Full name is replaced before first name, and first name before surname, and each value is
    // searched only by later passes. In the fifth case %FIRST_NAME% becomes %SURNAME%, then the
    // surname pass turns both into %FULL_NAME%. That pass has already run, so the text stays.
    for (const auto &c : cases)
        EXPECT_EQ(mergeFields(c.text, c.values, defaults, "2026-12-13", c.target), c.merged) << c.text;
}

// Detection needs an exact upper-case name between two percent signs. Mixed case, a missing
// closing sign or a name without its underscore are not counted.
TEST(MergeFields, Detection) {
    for (const char *f : {"%FULL_NAME%", "%FIRST_NAME%", "%SURNAME%", "%EMAIL%", "%COMPANY%", "%DATE%"})
        EXPECT_TRUE(containsMergeFields(std::string("x ") + f + " y")) << f;
    EXPECT_FALSE(containsMergeFields("%First_Name% %DATE %FULLNAME%"));
}

TEST(MessageBody, MarkersBecomeTagsAndUsedPicturesAreListed) {
    std::vector<std::string> used;
    // Pictures are found by marker without regard to case, so the used list holds both given
    // sources. Only the exact upper-case marker is turned into a tag. %IMAGE3% has no source, so
    // it is neither listed nor replaced.
    std::string out = ConvertImageTags("a %image1% b %IMAGE2% c %LINK1%site%LINKEND% %IMAGE3%",
                                       {"/p/one.gif", "/p/two.jpg"}, {"http://x.example/?a=1&b=\"2\""}, used);
    // Detection ignores case, replacement is exact: picture 1 is used but its marker stays.
    EXPECT_EQ(used, (std::vector<std::string>{"/p/one.gif", "/p/two.jpg"}));
    // The tag carries only the picture's file name, not its folder, and the link address has its
    // ampersand and quotes escaped for HTML.
    EXPECT_EQ(out, "a %image1% b <img src=\"two.jpg\" border=\"0\"> c <A "
                   "HREF=\"http://x.example/?a=1&amp;b=&quot;2&quot;\">"
                   "site</A> %IMAGE3%");
}

// GetMessageBody picks its source in rising precedence. Plain editor text comes back as is, with
// markers untouched. HTML mode converts the rich text. Loaded custom HTML replaces that, and a
// scheduled sending's stored body beats both.
TEST(MessageBody, FromPlainRichTextCustomAndStored) {
    MessageDraft d;
    d.editorText = "Hello %IMAGE1%";
    d.imageSource = {"/p/one.gif"};
    d.attachments = {"/a/file.pdf"};
    std::vector<std::string> used;
    EXPECT_EQ(GetMessageBody(d, used), "Hello %IMAGE1%");
    EXPECT_TRUE(used.empty());

    d.isHtml = true;
    d.editorText = "{\\rtf1\\ansi {\\b Hello} %IMAGE1%\\par}";
    std::string html = GetMessageBody(d, used);
    EXPECT_NE(html.find("<B>Hello</B>"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src=\"one.gif\" border=\"0\">"), std::string::npos) << html;
    // Attachments come first in their own order, followed by the pictures the converted body used.
    EXPECT_EQ(BuildAttachmentList(d, used), (std::vector<std::string>{"/a/file.pdf", "/p/one.gif"}));

    d.customHtmlLoaded = true;
    d.customHtml = "<html><body>Mine</body></html>";
    EXPECT_EQ(GetMessageBody(d, used), d.customHtml);
    d.sendingScheduled = true;
    d.storedBody = "stored";
    EXPECT_EQ(GetMessageBody(d, used), "stored");
}

// Both texts passed in are checked, and only an exact upper-case field triggers the question. No
// keeps the recipients per e-mail and returns false. Yes sets one per e-mail, marks merge fields
// as used and returns true.
TEST(MessageChecks, SalutationQuestionForcesOnePerEmail) {
    ScriptedOperator op;
    bool uses = false;
    int per = 250;
    // No merge field: nothing asked.
    EXPECT_TRUE(GetSalutationCheck(op, true, "Hi %first_name%", "Hello", uses, per));
    EXPECT_FALSE(uses);
    const std::string q =
        "You are currently using the option of sending messages to multiple recipients, but you "
        "have entered custom salutation fields into your message.  To use this functionality "
        "separate e-mails need to be sent to each recipient.  Do you want to enable this now?";
    op.expect(BoxKind::Confirmation, Buttons::YesNo, q, Answer::No);
    // Here the field is only in the second text, which is enough to ask.
    EXPECT_FALSE(GetSalutationCheck(op, true, "Hi", "For %FULL_NAME%", uses, per));
    EXPECT_EQ(per, 250);
    op.expect(BoxKind::Confirmation, Buttons::YesNo, q, Answer::Yes);
    EXPECT_TRUE(GetSalutationCheck(op, true, "Hi %FIRST_NAME%", "", uses, per));
    EXPECT_EQ(per, 1);
    EXPECT_TRUE(uses);
    op.verifyDone();
}

// CheckSendingFormat passes at once for a message that is not HTML. Otherwise the question names
// the method it would switch to, and the result tells whether sending may go on.
TEST(MessageChecks, HtmlWithMapiOffersAnotherMethod) {
    orv::test::TempDir home;
    core::Settings settings{home.path(), home.path()};
    ScriptedOperator op;
    const std::string q =
        "You are currently using an e-mail sending method which does not support HTML, however "
        "your current message is formatted with HTML (Rich Text formatting).  Do you ORV to "
        "change to the ";
    settings.EmailMethod = 0;
    EXPECT_TRUE(CheckSendingFormat(settings, op, false, {}));
    op.expect(BoxKind::Information, Buttons::OkCancel, q + "SMTP method instead?", Answer::Cancel, true);
    EXPECT_FALSE(CheckSendingFormat(settings, op, true, {}));
    op.expect(BoxKind::Information, Buttons::OkCancel, q + "SMTP", Answer::Ok, true);
    // After Ok the given function decides: when it returns false, the method stays and the check
    // fails.
    EXPECT_FALSE(CheckSendingFormat(settings, op, true, [] { return false; }));
    EXPECT_EQ(settings.EmailMethod, 0);
    op.expect(BoxKind::Information, Buttons::OkCancel, q + "SMTP", Answer::Ok, true);
    // When it returns true, the method becomes 3, which the schedule tests name SMTP.
    EXPECT_TRUE(CheckSendingFormat(settings, op, true, [] { return true; }));
    EXPECT_EQ(settings.EmailMethod, 3);
    settings.EmailMethod = 1;
    settings.EmailSoftware = 1;
    // With method 1 and software 1 the offer is OLE, and accepting switches to method 2 with no
    // function given.
    op.expect(BoxKind::Information, Buttons::OkCancel, q + "OLE", Answer::Ok, true);
    EXPECT_TRUE(CheckSendingFormat(settings, op, true, {}));
    EXPECT_EQ(settings.EmailMethod, 2);
    op.verifyDone();
}
