// The message reader over small messages of every MIME form a list meets: decoded subjects, names
// and bodies, the body part chosen, the sender by each SenderAddressMethod, and broken input.
#include "incoming/reader/message_reader.h"
#include "support/temp_dir.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace orv::incoming {
namespace {

// Dates are shown in local time; the expectations are written for UTC.
const int kUtc = (setenv("TZ", "UTC", 1), tzset(), 0);

// Reads a fixture file byte for byte from the mail fixtures folder. A missing file gives an empty
// string, not an exception, because the stream insert only sets failbit.
std::string fixture(const std::string &name) {
    std::ifstream in(std::string(ORV_FIXTURES) + "/mail/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One expected reading of a fixture. date uses the form "YYYY-MM-DD HH:MM:SS" in UTC, and an empty
// string means no date is shown. body holds the expected decoded body lines in order.
struct ReadCase {
    const char *file;
    const char *subject, *sender, *senderName, *firstRecipient, *date;
    std::vector<std::string> body;
};

class ReaderTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReaderTable, FieldsAsAScanSeesThem) {
    (void)kUtc;
    const ReadCase &c = GetParam();
    // The sender is read with method 5, which the sender table below shows takes the From header.
    ListMessage m = readMessage(fixture(c.file), 5);
    EXPECT_EQ(m.edtsubject, c.subject);
    EXPECT_EQ(m.edtsender, c.sender);
    EXPECT_EQ(m.edtsendername, c.senderName);
    EXPECT_EQ(m.edtFirstRecipient, c.firstRecipient);
    EXPECT_EQ(m.edtdate, c.date);
    // Memo1 holds the decoded body as lines. For the multipart fixtures it is the part the reader
    // chose, or the parts it joined: "first part" and "inline footer" both appear for the
    // attachment case.
    EXPECT_EQ(m.Memo1, c.body);
}

// The fixtures cover plain text, quoted-printable Latin-1, base64 UTF-8, multipart/alternative,
// HTML only, an attachment, Windows-1252, 8-bit text without a charset, and a display name holding
// an address. Each expects decoded text in the subject, the name and the body.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderTable,
                         ::testing::Values(ReadCase{"plain.eml",
                                                    "Re: subscribe",
                                                    "ann@example.com",
                                                    "Ann Lee",
                                                    "Orvantis List <join@list.example>",
                                                    "2026-12-07 10:15:00",
                                                    {"subscribe", "Ann"}},
                                           ReadCase{"qp_latin1.eml",
                                                    "Désinscription please",
                                                    "rene@example.fr",
                                                    "René Dupré",
                                                    "leave@list.example",
                                                    "2026-12-08 08:00:00",
                                                    {"unsubscribe rene@example.fr",
                                                     "Café crème, a long line that is soft broken"}},
                                           ReadCase{"base64_utf8.eml",
                                                    "Grüße",
                                                    "bo@example.net",
                                                    "Bo, Berg",
                                                    "Liste Ü <join@list.example>",
                                                    "2026-12-09 12:00:00",
                                                    {"subscribe bo@example.net", "Grüße aus Köln"}},
                                           ReadCase{"alternative.eml",
                                                    "join",
                                                    "cy@example.org",
                                                    "",
                                                    "join@list.example",
                                                    "2026-12-10 08:00:00",
                                                    {"join sales"}},
                                           ReadCase{"html_only.eml",
                                                    "html",
                                                    "di@example.org",
                                                    "Di",
                                                    "join@list.example",
                                                    "2026-12-10 08:00:00",
                                                    {"subscribe di@example.org", "Fish & Chips <3 été", "one",
                                                     "two"}},
                                           ReadCase{"mixed_attachment.eml",
                                                    "with attachment",
                                                    "ed@example.org",
                                                    "",
                                                    "join@list.example",
                                                    "2026-12-10 08:00:00",
                                                    {"first part", "inline footer"}},
                                           ReadCase{"windows1252.eml",
                                                    "Preis € 5",
                                                    "fi@example.org",
                                                    "",
                                                    "join@list.example",
                                                    "2026-12-10 08:00:00",
                                                    {"Preis € 5 – ok"}},
                                           ReadCase{"no_charset_8bit.eml",
                                                    "8bit without a charset",
                                                    "jo@example.org",
                                                    "Jo",
                                                    "join@list.example",
                                                    "2026-12-10 08:00:00",
                                                    {"subscribe", "Merci, café crème"}},
                                           ReadCase{"name_with_address.eml",
                                                    "form relay",
                                                    "forms@site.example",
                                                    "",
                                                    "join@list.example",
                                                    "",
                                                    {"subscribe"}}),
                         [](const auto &info) {
                             // Each test is named by the file name up to its first dot. For
                             // example, "qp_latin1.eml" gives "qp_latin1", so file stems must be
                             // unique and usable as test names.
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

// senders.eml carries several sender headers with different addresses and names, so each method's
// choice can be seen.
TEST(Reader, SenderByEverySenderAddressMethod) {
    const std::string bytes = fixture("senders.eml");
    struct {
        int method;
        const char *address, *name;
    } cases[] = {{5, "from@example.org", "Gil From"},     {1, "from@example.org", "Gil From"},
                 {2, "reply@example.org", "Gil Reply"},   {3, "reply@example.org", "Gil Reply"},
                 {4, "sender@example.org", "Gil Sender"}, {0, "", ""}};
    for (const auto &c : cases) {
        ListMessage m = readMessage(bytes, c.method);
        EXPECT_EQ(m.edtsender, c.address) << "method " << c.method;
        EXPECT_EQ(m.edtsendername, c.name) << "method " << c.method;
        // senderFound is false exactly when the method yields no address here, which is method 0.
        EXPECT_EQ(m.senderFound, c.method != 0) << "method " << c.method;
    }
}

TEST(Reader, MissingHeadersFallBackOrReportNoSender) {
    const std::string noFrom = fixture("no_from.eml");
    // Method 5 has no fallback, so a missing From means no sender is found.
    EXPECT_FALSE(readMessage(noFrom, 5).senderFound);
    EXPECT_EQ(readMessage(noFrom, 1).edtsender, "reply@example.org"); // 1 falls back to Reply-To
    EXPECT_EQ(readMessage(noFrom, 2).edtsender, "reply@example.org");
    // Method 4 finds nothing either, because this file has no Sender header for it.
    EXPECT_FALSE(readMessage(noFrom, 4).senderFound);

    ListMessage named = readMessage(fixture("name_with_address.eml"), 0);
    EXPECT_TRUE(named.senderFound);
    EXPECT_EQ(named.edtsender, "hal@example.org");
}

TEST(Reader, KeepsTheHeadersOfTheChecks) {
    ListMessage m = readMessage(fixture("plain.eml"), 5);
    EXPECT_EQ(m.messageId, "p1@example.com");
    // Return-Path is kept with its angle brackets.
    EXPECT_EQ(m.returnPath, "<ann@example.com>");
    EXPECT_EQ(m.contentType, "text/plain");
    // The parsed GMime message is kept for later checks and must not be null.
    ASSERT_NE(m.message, nullptr);

    ListMessage a = readMessage(fixture("auto_reply.eml"), 5);
    EXPECT_EQ(a.autoSubmitted, "auto-replied");

    ListMessage r = readMessage(fixture("bounce_report.eml"), 5);
    EXPECT_EQ(r.contentType, "multipart/report");
    // For a delivery report, the body lines begin with the report's human-readable text.
    EXPECT_EQ(r.Memo1.at(0), "Delivery has failed to these recipients:");
}

// Each input, including empty bytes, headers without a body, an unterminated multipart and invalid
// base64, must read without throwing or crashing; no field is checked.
TEST(Reader, NeverFailsOnBrokenInput) {
    for (const std::string &bytes : {fixture("not_a_message.eml"), std::string(), std::string("\r\n\r\n"),
                                     std::string("Subject: only a header"),
                                     std::string("Content-Type: multipart/mixed; boundary=x\n\n--x\nno end"),
                                     std::string("Content-Transfer-Encoding: base64\n\n!!!not base64***")}) {
        ListMessage m = readMessage(bytes, 5);
        (void)m;
    }
    ListMessage g = readMessage(fixture("not_a_message.eml"), 5);
    bool sawSubscribe = false;
    for (const auto &l : g.Memo1)
        sawSubscribe = sawSubscribe || l.find("subscribe") != std::string::npos;
    // The fixture that cannot be parsed as a message still gives its words in Memo1.
    EXPECT_TRUE(sawSubscribe) << "undecodable text is kept as raw text";
}

TEST(Reader, LinesAndHtmlText) {
    // CRLF, LF and a lone CR each end a line, and a final line ending adds no empty line.
    EXPECT_EQ(splitLines("a\r\nb\nc\rd\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // An empty line between others is kept.
    EXPECT_EQ(splitLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(splitLines("").empty());
    struct Case {
        const char *html;
        // htmlToText(html) drops comments, script, style and unclosed tags. It keeps unknown
        // entities as written and decodes numeric ones. Block ends become line breaks, table cells
        // are joined by a space, and runs of whitespace collapse to one space.
        const char *text;      // as the classifier reads it
        // With true as the second argument, each mailto link's address is appended in angle
        // brackets after its text, without the query part and whatever the letter case of the
        // scheme. Other links add nothing.
        const char *withLinks; // with mailto link targets, as a bounce notice is read
    } cases[] = {
        {"<p>a</p><p>b &amp; c</p>", "a\nb & c", "a\nb & c"},
        {"x<!-- subscribe -->y &bogus; &#x41;", "xy &bogus; A", "xy &bogus; A"},
        {"unclosed <b", "unclosed", "unclosed"},
        {"<style>p {color: red}</style><SCRIPT>var a = '<p>';</SCRIPT>text", "text", "text"},
        {"<title>Notice</title><p>body</p>", "Notice\nbody", "Notice\nbody"},
        {"<table><tr><td>Name</td><td>Ann</td></tr><tr><th>Mail</th><td>a@x.example</td></tr></table>",
         "Name Ann\nMail a@x.example", "Name Ann\nMail a@x.example"},
        {"  <p>  spaced\r\n  out  </p>\n\n<p>&#8364;&nbsp;5</p>", "spaced out\n\u20ac 5",
         "spaced out\n\u20ac 5"},
        {"<p><a href=\"mailto:sam@corp.example?subject=x\">Sam Tate</a><br>not found</p>",
         "Sam Tate\nnot found", "Sam Tate<mailto:sam@corp.example>\nnot found"},
        {"<a HREF='MAILTO:a@b.example'>a</a> <a href=\"https://x.example/\">site</a>", "a site",
         "a<mailto:a@b.example> site"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(htmlToText(c.html), c.text);
        EXPECT_EQ(htmlToText(c.html, true), c.withLinks);
    }
}

// The reader's own ways through a text part (same-charset text taken as it is, ISO 8859-1 converted
// by itself, quoted-printable and base64 decoded without filter streams) give exactly what GMime's own
// decoding and conversion give, whatever the bytes.
std::string encoded(GMimeContentEncoding encoding, const std::string &body) {
    // Encoding state for base64 or quoted-printable, depending on the encoding passed.
    GMimeEncoding state;
    g_mime_encoding_init_encode(&state, encoding);
    // The output is sized by GMime's own worst-case estimate for this input length, plus 16 bytes
    // of margin.
    std::string out(g_mime_encoding_outlen(&state, body.size()) + 16, '\0');
    // A single flush call encodes the whole body and writes the closing padding or soft line
    // break. The count returned trims the buffer below.
    size_t n = g_mime_encoding_flush(&state, body.data(), body.size(), out.data());
    out.resize(n);
    return out;
}

TEST(Reader, TextPartsReadAsGMimeDecodesThem) {
    std::string allBytes;
    // Every byte from 0x20 to 0xff, so the Latin-1 case covers all printable single-byte values.
    for (int c = 0x20; c <= 0xff; ++c)
        allBytes += static_cast<char>(c);
    // The line is longer than quoted-printable's line limit and holds '=' characters and an 8-bit
    // byte, so the encoded form needs soft breaks and escaped '=' signs.
    const std::string longLine = std::string(300, 'x') + " = \xe9 " + std::string(100, '=') + "\r\nend";
    struct Case {
        const char *charset;
        std::string body;
    } cases[] = {
        {"utf-8", "Gr\xc3\xbc\xc3\x9f"
                  "e \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"UTF-8", "broken \xe9 byte"},
        {"us-ascii", "plain words"},
        {"US-ASCII", "an 8-bit \xe9 byte"},
        {"iso-8859-1", allBytes},
        {"ISO-8859-1", "caf\xe9\r\nna\xefve"},
        {"latin1", "\xa3 5"},
        {"windows-1252", "\x80 5"},
        {"utf-8", longLine},
    };
    const GMimeContentEncoding encodings[] = {GMIME_CONTENT_ENCODING_BASE64,
                                              GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE};
    for (const Case &c : cases)
        for (GMimeContentEncoding encoding : encodings) {
            SCOPED_TRACE(std::string(c.charset) + " " + g_mime_content_encoding_to_string(encoding));
            const std::string bytes =
                std::string("From: a@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: text/plain; charset=") +
                c.charset + "\r\nContent-Transfer-Encoding: " + g_mime_content_encoding_to_string(encoding) +
                "\r\n\r\n" + encoded(encoding, c.body);
            // Each body goes into a single-part text/plain message, so the top MIME part is the
            // text part cast below.
            ListMessage m = readMessage(bytes, 5);
            ASSERT_NE(m.message, nullptr);
            // GMime decodes and converts the part by itself. The returned string is newly
            // allocated and freed with g_free below.
            char *text =
                g_mime_text_part_get_text(GMIME_TEXT_PART(g_mime_message_get_mime_part(m.message.get())));
            ASSERT_NE(text, nullptr);
            // Checked so the comparison cannot pass with both sides empty.
            EXPECT_FALSE(m.Memo1.empty());
            EXPECT_EQ(m.Memo1, splitLines(text));
            g_free(text);
        }
}
} // namespace
} // namespace orv::incoming
