// The composer's output read back with GMime: headers, layouts, UTF-8, line lengths, header
// injection attempts, refused addresses and the list and auto-reply headers.
#include "outgoing/mail/composer.h"
#include "support/mime_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace orv::outgoing;
using orv::test::headerBlock;
using orv::test::ParsedMail;
using orv::test::TempDir;

namespace {

// Composes OutgoingMessage values with composeMessage and parses the bytes back with ParsedMail, a
// GMime-based reader, to check headers, the layout string, decoded part texts and attachment
// bytes. ComposedMessage carries the bytes, the message id, the envelope sender and the
// recipients. ComposeOptions sets the date, CRLF or LF line ends, and whether Bcc is written. Bad
// addresses and unusable attachments throw ComposeError. The last test composes back to back,
// because the composer reuses the previous MIME tree, and requires each result to match a lone
// composition apart from its Message-Id.
OutgoingMessage basic() {
    OutgoingMessage m;
    m.fromName = "List Owner";
    m.fromAddress = "owner@example.org";
    m.to = {"alice@example.com"};
    m.subject = "Hello";
    m.body = "Line one\nLine two\n";
    return m;
}

// A decoded text without CRs and without the line end that closes the message.
std::string plain(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// Splits on sep, and the text after the last separator is an item of its own: "a\r\nb\r\n" gives
// {"a", "b", ""}.
std::vector<std::string> lines(const std::string &bytes, const std::string &sep) {
    std::vector<std::string> out;
    size_t pos = 0;
    // The <= keeps an empty tail as an item, and the loop always ends through the npos branch.
    while (pos <= bytes.size()) {
        size_t e = bytes.find(sep, pos);
        if (e == std::string::npos) {
            out.push_back(bytes.substr(pos));
            break;
        }
        out.push_back(bytes.substr(pos, e - pos));
        pos = e + sep.size();
    }
    return out;
}

} // namespace

TEST(Composer, PlainMessageCarriesTheHeadersAndTheEnvelope) {
    OutgoingMessage m = basic();
    m.cc = {"Carol <carol@example.com>"};
    m.bcc = {"hidden@example.net"};
    ComposeOptions o;
    // A fixed date in 2023; the Date header is checked only for its year.
    o.date = 1700000000;
    ComposedMessage c = composeMessage(m, o);
    ParsedMail p(c.bytes);
    EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_FROM),
              std::vector<std::string>{"List Owner <owner@example.org>"});
    // The From mailbox is also written as Sender.
    EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_SENDER),
              std::vector<std::string>{"List Owner <owner@example.org>"});
    EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_TO), std::vector<std::string>{" <alice@example.com>"});
    EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_CC), std::vector<std::string>{"Carol <carol@example.com>"});
    EXPECT_EQ(p.subject(), "Hello");
    EXPECT_EQ(p.header("MIME-Version"), "1.0");
    EXPECT_NE(p.header("Date").find("2023"), std::string::npos);
    EXPECT_EQ(p.header("Message-Id"), "<" + c.messageId + ">");
    EXPECT_NE(c.messageId.find("@example.org"), std::string::npos);
    EXPECT_EQ(p.layout(), "text/plain");
    EXPECT_EQ(plain(ParsedMail::text(p.leaves()[0])), "Line one\nLine two");
    // The hidden copy is in the envelope only.
    EXPECT_EQ(headerBlock(c.bytes).find("hidden@"), std::string::npos);
    // The recipients are To, then Cc, then Bcc, as bare addresses.
    EXPECT_EQ(c.recipients,
              (std::vector<std::string>{"alice@example.com", "carol@example.com", "hidden@example.net"}));
    EXPECT_EQ(c.envelopeFrom, "owner@example.org");
    EXPECT_FALSE(p.hasHeader("Disposition-Notification-To"));
    EXPECT_FALSE(p.hasHeader("List-Unsubscribe"));
    EXPECT_FALSE(p.hasHeader("Auto-Submitted"));
}

TEST(Composer, LayoutsFollowFormatAndAttachments) {
    TempDir dir;
    dir.write("report.pdf", "%PDF-1.4 not really");
    // The count keeps the embedded zero bytes, which would otherwise end the string.
    dir.write("photo.png", std::string("\x89PNG\r\n\x1a\n\0\1\2\3", 12));
    struct Case {
        bool html;
        std::vector<std::string> files;
        // A layout lists each part's type, with the children of a multipart in parentheses in part
        // order.
        const char *layout;
    } cases[] = {
        {false, {}, "text/plain"},
        {true, {}, "text/html"},
        {false, {"report.pdf"}, "multipart/mixed(text/plain,application/pdf)"},
        {true,
         {"report.pdf", "photo.png"},
         "multipart/mixed(multipart/alternative(text/plain,text/html),application/pdf,image/png)"},
    };
    for (const auto &k : cases) {
        OutgoingMessage m = basic();
        m.isHtml = k.html;
        m.body = k.html ? "<p>Hi <b>there</b></p>" : "Hi there";
        m.plainText = "Hi there (plain)";
        for (const auto &f : k.files)
            m.attachments.push_back(dir.file(f));
        ParsedMail p(composeMessage(m).bytes);
        SCOPED_TRACE(k.layout);
        EXPECT_EQ(p.layout(), k.layout);
        auto leaves = p.leaves();
        // With HTML and attachments, the first two leaves are the plain alternative from plainText
        // and the HTML; otherwise the first leaf is the body itself.
        if (k.html && !k.files.empty()) {
            EXPECT_EQ(plain(ParsedMail::text(leaves[0])), "Hi there (plain)");
            EXPECT_EQ(plain(ParsedMail::text(leaves[1])), "<p>Hi <b>there</b></p>");
        } else {
            EXPECT_EQ(plain(ParsedMail::text(leaves[0])), plain(m.body));
        }
        for (size_t i = 0; i < k.files.size(); ++i) {
            // The attachments are the last leaves, in the order they were given.
            GMimeObject *a = leaves[leaves.size() - k.files.size() + i];
            EXPECT_STREQ(g_mime_part_get_filename(GMIME_PART(a)), k.files[i].c_str());
            EXPECT_EQ(ParsedMail::content(a), dir.read(k.files[i]));
        }
    }
}

TEST(Composer, Utf8NamesSubjectsBodiesAndFileNamesArriveIntact) {
    TempDir dir;
    std::string binary;
    // All 256 byte values, so every byte has to survive the encoding.
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    dir.write("Überblick Ξ.bin", binary);
    OutgoingMessage m = basic();
    m.fromName = "Jürgen Groß";
    m.to = {"Zoë Ångström <zoe@example.com>"};
    m.subject =
        "Grüße aus Köln – 日本語のテスト and a rather long subject line that must be folded somewhere";
    m.body = "Café crème, naïve façade.\nΕλληνικά, русский, 中文.\n";
    m.attachments = {dir.file("Überblick Ξ.bin")};
    ComposedMessage c = composeMessage(m);
    // Names, subject, body and file name must all be encoded so that no byte has the high bit set.
    for (unsigned char ch : c.bytes)
        ASSERT_LT(ch, 0x80) << "the message must travel as 7-bit";
    ParsedMail p(c.bytes);
    EXPECT_EQ(p.subject(), m.subject);
    EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_FROM)[0], "Jürgen Groß <owner@example.org>");
    EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_TO)[0], "Zoë Ångström <zoe@example.com>");
    auto leaves = p.leaves();
    EXPECT_STREQ(g_mime_object_get_content_type_parameter(leaves[0], "charset"), "utf-8");
    EXPECT_EQ(plain(ParsedMail::text(leaves[0])), plain(m.body));
    EXPECT_STREQ(g_mime_part_get_filename(GMIME_PART(leaves[1])), "Überblick Ξ.bin");
    EXPECT_EQ(ParsedMail::content(leaves[1]), binary);
}

TEST(Composer, AttachmentsOfEverySizeSurviveTheirEncoding) {
    TempDir dir;
    std::string bytes;
    // A linear congruential generator with a fixed seed gives the same bytes on each run; each
    // byte is bits 16 to 23 of the state.
    unsigned seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245 + 12345;
        bytes += static_cast<char>(seed >> 16);
    }
    // Sizes around base64 line boundaries: 57 bytes fill one 76-character line, 56 and 58 sit on
    // either side of it, and 114 fill two lines. Empty and large files are also tried.
    for (size_t size : {0, 1, 2, 3, 56, 57, 58, 114, 1000, 65535, 200000}) {
        SCOPED_TRACE(size);
        dir.write("f.bin", bytes.substr(0, size));
        for (bool crlf : {true, false}) {
            OutgoingMessage m = basic();
            // The same file twice, so three leaves are expected: the body and two attachments.
            m.attachments = {dir.file("f.bin"), dir.file("f.bin")};
            ComposeOptions o;
            o.crlf = crlf;
            std::string out = composeMessage(m, o).bytes;
            for (const auto &line : lines(out, crlf ? "\r\n" : "\n"))
                EXPECT_LE(line.size(), 78u);
            ParsedMail p(out);
            auto leaves = p.leaves();
            ASSERT_EQ(leaves.size(), 3u);
            EXPECT_EQ(ParsedMail::content(leaves[1]), bytes.substr(0, size));
            EXPECT_EQ(ParsedMail::content(leaves[2]), bytes.substr(0, size));
        }
    }
}

TEST(Composer, InvalidUtf8InABodyIsRepairedNotPassedOn) {
    OutgoingMessage m = basic();
    // A lone 0xE9 followed by a space is not valid UTF-8. The text must come out valid and keep
    // "caf" and " ok", whatever replaces that byte.
    m.body = "caf\xe9 ok";
    ParsedMail p(composeMessage(m).bytes);
    std::string text = plain(ParsedMail::text(p.leaves()[0]));
    EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
    EXPECT_EQ(text.substr(0, 3), "caf");
    EXPECT_EQ(text.substr(text.size() - 3), " ok");
}

TEST(Composer, EveryLineStaysShortAndLineEndsAreConsistent) {
    OutgoingMessage m = basic();
    m.isHtml = true;
    // Lines of 5000 and 3000 characters, together with a CRLF inside the body.
    m.body = "<p>" + std::string(5000, 'x') + "</p>\r\n<p>" + std::string(3000, 'y') + "</p>";
    for (bool crlf : {true, false}) {
        ComposeOptions o;
        o.crlf = crlf;
        ComposedMessage c = composeMessage(m, o);
        std::string sep = crlf ? "\r\n" : "\n";
        for (const auto &line : lines(c.bytes, sep)) {
            // 998 characters is the line limit set by the mail format standard.
            EXPECT_LE(line.size(), 998u);
            // No bare LF in CRLF mode and no CR in LF mode.
            EXPECT_EQ(line.find_first_of(crlf ? "\n" : "\r"), std::string::npos) << "bare line end";
        }
        ParsedMail p(c.bytes);
        // The decoded text rejoins the long lines, and plain turns the body's CRLF into "\n".
        EXPECT_EQ(plain(ParsedMail::text(p.leaves()[0])),
                  "<p>" + std::string(5000, 'x') + "</p>\n<p>" + std::string(3000, 'y') + "</p>");
    }
}

TEST(Composer, NoValueCanAddAHeaderLine) {
    TempDir dir;
    // A file name holding a line break followed by a header.
    dir.write("a\r\nBcc: file@evil.example.txt", "x");
    OutgoingMessage m = basic();
    m.fromName = "Owner\r\nBcc: name@evil.example";
    m.subject = "Hi\r\nBcc: subject@evil.example\nX-Injected: 1";
    m.attachments = {dir.file("a\r\nBcc: file@evil.example.txt")};
    m.kind = MailKind::ListMail;
    m.removeAddress = "remove@example.org\r\nBcc: remove@evil.example";
    m.replyTo = "join@example.org\r\nBcc: reply@evil.example";
    ComposedMessage c = composeMessage(m);
    ParsedMail p(c.bytes);
    EXPECT_FALSE(p.hasHeader("Bcc"));
    EXPECT_FALSE(p.hasHeader("Reply-To")) << "an unusable reply address is left out";
    EXPECT_FALSE(p.hasHeader("X-Injected"));
    EXPECT_FALSE(p.hasHeader("List-Unsubscribe")) << "an unusable removal address is left out";
    for (const auto &line : lines(headerBlock(c.bytes), "\r\n")) {
        EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
        EXPECT_NE(line.rfind("X-Injected", 0), 0u) << line;
    }
    // Each CR and each LF becomes a space: "Hi\r\nBcc" reads as "Hi  Bcc" with two spaces, and
    // "\nX-Injected" reads as " X-Injected".
    EXPECT_EQ(p.subject(), "Hi  Bcc: subject@evil.example X-Injected: 1");
    // None of the injected Bcc addresses becomes a recipient.
    EXPECT_EQ(c.recipients, std::vector<std::string>{"alice@example.com"});
}

TEST(Composer, AnAddressThatDoesNotParseRefusesTheEmail) {
    // Each string is tried as To, Cc, Bcc and sender.
    const char *bad[] = {"",
                         "no-at-sign",
                         "a@example.com, b@example.com",
                         "a@example.com\r\nBcc: x@evil.example",
                         "@example.com",
                         "user@",
                         "Group: a@example.com;",
                         "two@at@example.com"};
    for (const char *b : bad) {
        SCOPED_TRACE(b);
        for (int field = 0; field < 4; ++field) {
            OutgoingMessage m = basic();
            (field == 0 ? m.to : field == 1 ? m.cc : m.bcc) = {b};
            if (field == 3) {
                m.fromAddress = b;
                // An empty sender is accepted, so that one case is skipped.
                if (!*b)
                    continue; // no sender is allowed (the transport decides)
            }
            EXPECT_THROW(composeMessage(m), ComposeError);
        }
    }
    OutgoingMessage none = basic();
    none.to.clear();
    // A message with no To is refused as well, since basic() leaves Cc and Bcc empty.
    EXPECT_THROW(composeMessage(none), ComposeError);
    // Either the unquoted comma form is refused, or the quoted form keeps the comma inside the
    // name.
    EXPECT_TRUE(parseMailbox("Smith, John <john@example.com>") == std::nullopt ||
                parseMailbox("\"Smith, John\" <john@example.com>")->name == "Smith, John");
}

TEST(Composer, ReadReceiptListAndAcknowledgementHeaders) {
    OutgoingMessage m = basic();
    m.readReceipt = true;
    m.kind = MailKind::ListMail;
    m.removeAddress = "leave@example.org";
    ComposedMessage list = composeMessage(m);
    ParsedMail p(list.bytes);
    // The read receipt is sent to the From mailbox.
    EXPECT_EQ(p.header("Disposition-Notification-To"), "List Owner <owner@example.org>");
    // The removal address becomes a mailto link with subject=unsubscribe.
    EXPECT_EQ(p.header("List-Unsubscribe"), "<mailto:leave@example.org?subject=unsubscribe>");
    EXPECT_FALSE(p.hasHeader("Auto-Submitted"));
    EXPECT_EQ(list.envelopeFrom, "owner@example.org");

    // No replyTo was set, so no Reply-To header is written.
    EXPECT_FALSE(p.hasHeader("Reply-To"));

    m.kind = MailKind::Acknowledgement;
    m.replyTo = "Join Desk <join@example.org>";
    ComposedMessage ack = composeMessage(m);
    ParsedMail a(ack.bytes);
    EXPECT_EQ(a.header("Auto-Submitted"), "auto-replied");
    EXPECT_EQ(a.header("Reply-To"), "Join Desk <join@example.org>");
    EXPECT_EQ(ack.recipients, std::vector<std::string>{"alice@example.com"}) << "Reply-To is no recipient";
    EXPECT_FALSE(a.hasHeader("List-Unsubscribe"));
    // An acknowledgement carries Auto-Submitted and Reply-To, and has an empty envelope sender.
    EXPECT_EQ(ack.envelopeFrom, "") << "an automatic answer goes out with the null sender";
}

TEST(Composer, BccHeaderKeptOnlyWhenAsked) {
    OutgoingMessage m = basic();
    m.bcc = {"hidden@example.net"};
    ComposeOptions o;
    o.keepBcc = true;
    ParsedMail kept(composeMessage(m, o).bytes);
    // A Bcc written without a name reads back with an empty name, like To.
    EXPECT_EQ(kept.addresses(GMIME_ADDRESS_TYPE_BCC), std::vector<std::string>{" <hidden@example.net>"});
    ParsedMail dropped(composeMessage(m).bytes);
    EXPECT_FALSE(dropped.hasHeader("Bcc"));
}

TEST(Composer, AMissingAttachmentRefusesTheEmail) {
    OutgoingMessage m = basic();
    m.attachments = {"/nonexistent/file.pdf"};
    try {
        composeMessage(m);
        FAIL() << "composed without its attachment";
    } catch (const ComposeError &e) {
        // The error text names the missing path.
        EXPECT_NE(std::string(e.what()).find("/nonexistent/file.pdf"), std::string::npos);
    }
    TempDir dir;
    // A directory is refused in the same way as a missing file.
    m.attachments = {dir.path()}; // a folder is not a file
    EXPECT_THROW(composeMessage(m), ComposeError);
}

TEST(Composer, PicturesTheHtmlShowsGoInlineByContentId) {
    TempDir dir;
    dir.write("report.pdf", "%PDF-1.4 not really");
    dir.write("photo.png", std::string("\x89PNG\r\n\x1a\n\0\1\2\3", 12));
    dir.write("logo.gif", "GIF89a-logo");
    struct Case {
        const char *html;
        std::vector<std::string> files;
        const char *layout;
        std::vector<std::string> inlined; // the pictures shown, in the order of their parts
    } cases[] = {
        // The tag the message body's picture markers make.
        {"<p>Hi</p><img src=\"photo.png\" border=\"0\">",
         {"photo.png"},
         "multipart/related(text/html,image/png)",
         {"photo.png"}},
        // With an attachment: the pictures stay beside the HTML, the PDF is the only attachment.
        {"<IMG border=0 SRC='logo.gif'><img src=\"photo.png\"><img src=\"photo.png\">",
         {"report.pdf", "photo.png", "logo.gif"},
         "multipart/mixed(multipart/alternative(text/plain,multipart/related(text/html,image/gif,image/png)),"
         "application/pdf)",
         {"logo.gif", "photo.png"}},
        // A picture the HTML does not show, or a PDF named as a source, stays an attachment.
        {"<p>No pictures</p><img src=\"report.pdf\"><a href=\"photo.png\">photo</a>",
         {"report.pdf", "photo.png"},
         "multipart/mixed(multipart/alternative(text/plain,text/html),application/pdf,image/png)",
         {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.html);
        OutgoingMessage m = basic();
        m.isHtml = true;
        m.body = k.html;
        m.plainText = "Hi (plain)";
        for (const auto &f : k.files)
            m.attachments.push_back(dir.file(f));
        ParsedMail p(composeMessage(m).bytes);
        EXPECT_EQ(p.layout(), k.layout);
        std::string html;
        std::vector<GMimeObject *> pictures;
        // The pictures are the leaves other than the HTML that carry a Content-ID.
        for (GMimeObject *leaf : p.leaves()) {
            const char *cid = g_mime_object_get_content_id(leaf);
            GMimeContentType *type = g_mime_object_get_content_type(leaf);
            if (g_mime_content_type_is_type(type, "text", "html"))
                html = ParsedMail::text(leaf);
            else if (cid)
                pictures.push_back(leaf);
        }
        ASSERT_EQ(pictures.size(), k.inlined.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            const std::string cid = g_mime_object_get_content_id(pictures[i]);
            EXPECT_EQ(ParsedMail::content(pictures[i]), dir.read(k.inlined[i]));
            EXPECT_STREQ(g_mime_object_get_disposition(pictures[i]), "inline");
            // Every inline part's id must be used in the HTML as "cid:" followed by the id.
            EXPECT_NE(html.find("cid:" + cid), std::string::npos) << html;
        }
        // The file name of an inlined picture must no longer appear anywhere in the HTML.
        for (const auto &f : k.inlined)
            EXPECT_EQ(html.find(f), std::string::npos) << "every source of " << f << " points at its part";
    }
}

// A sending composes many e-mails of one text in a row, and the composer reuses the last one's MIME
// tree for them. Whatever was composed just before, each e-mail must come out as it does alone: with
// its own addresses, subject and date, and nothing left over from the e-mail before it.
TEST(Composer, AnEmailComesOutTheSameWhateverWasComposedBefore) {
    // The Message-Id differs on each composition, so its header text is cut out before comparing;
    // the line's CRLF is left in place.
    auto withoutMessageId = [](std::string bytes) {
        size_t at = bytes.find("Message-Id: <");
        EXPECT_NE(at, std::string::npos);
        bytes.erase(at, bytes.find("\r\n", at) - at);
        return bytes;
    };
    OutgoingMessage base = basic();
    base.cc = {"carol@example.com"};
    ComposeOptions baseOptions;
    baseOptions.date = 1700000000;
    OutgoingMessage unrelated = basic();
    unrelated.body = "Something else entirely\n";

    struct Case {
        const char *what;
        std::function<void(OutgoingMessage &, ComposeOptions &)> change;
    } cases[] = {
        {"other addresses, subject and date",
         [](OutgoingMessage &m, ComposeOptions &o) {
             m.to = {"Bob Brown <bob@example.net>", "dave@example.com"};
             m.cc = {"erin@example.com"};
             m.subject = "Grüße";
             o.date = 1700003600;
         }},
        {"no Cc any more", [](OutgoingMessage &m, ComposeOptions &) { m.cc.clear(); }},
        {"only Bcc, written",
         [](OutgoingMessage &m, ComposeOptions &o) {
             m.to.clear(), m.cc.clear();
             m.bcc = {"hidden@example.net"};
             o.keepBcc = true;
         }},
        {"another body", [](OutgoingMessage &m, ComposeOptions &) { m.body = "Line one\nLine 2\n"; }},
        {"HTML", [](OutgoingMessage &m, ComposeOptions &) { m.isHtml = true; }},
        {"another sender name", [](OutgoingMessage &m, ComposeOptions &) { m.fromName = "Someone Else"; }},
        {"a reply address", [](OutgoingMessage &m, ComposeOptions &) { m.replyTo = "reply@example.org"; }},
        {"a read receipt", [](OutgoingMessage &m, ComposeOptions &) { m.readReceipt = true; }},
        {"a list mail",
         [](OutgoingMessage &m, ComposeOptions &) {
             m.kind = MailKind::ListMail;
             m.removeAddress = "leave@example.org";
         }},
        {"an acknowledgement",
         [](OutgoingMessage &m, ComposeOptions &) { m.kind = MailKind::Acknowledgement; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OutgoingMessage m = base;
        ComposeOptions o = baseOptions;
        c.change(m, o);
        // Composing unrelated first means that alone follows a different text.
        composeMessage(unrelated, baseOptions);
        ComposedMessage alone = composeMessage(m, o);
        // Composing base next means that afterBase follows the same text with one change, and
        // again then follows itself.
        composeMessage(base, baseOptions);
        ComposedMessage afterBase = composeMessage(m, o);
        ComposedMessage again = composeMessage(m, o); // the same text twice in a row
        EXPECT_EQ(withoutMessageId(afterBase.bytes), withoutMessageId(alone.bytes));
        EXPECT_EQ(withoutMessageId(again.bytes), withoutMessageId(alone.bytes));
        EXPECT_EQ(afterBase.recipients, alone.recipients);
        EXPECT_EQ(afterBase.envelopeFrom, alone.envelopeFrom);
        // Each composition gets a new message id, and that id is written in the bytes.
        EXPECT_NE(again.messageId, afterBase.messageId);
        EXPECT_NE(again.bytes.find("<" + again.messageId + ">"), std::string::npos);
    }
}
