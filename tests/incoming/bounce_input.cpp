// Message files turned into bounce-reader input for the tests and the benchmark.
#include "bounce_input.h"

#include "core/settings.h"
#include "incoming/bounce/bounce_text.h"
#include "incoming/reader/message_reader.h"

#include <fstream>
#include <gmime/gmime.h>
#include <sstream>

namespace orv::test {

namespace {
// The default failure phrases, as the settings store holds them before any file is read.
const std::vector<std::string> &defaultPhrases() {
    // A function-local static, so the settings object is built only on the first call and its
    // Failed list is then shared by every later parse in the process.
    static const std::vector<std::string> phrases = core::Settings("", "").Failed;
    return phrases;
}

// Walks the MIME tree depth first and appends lines in document order. Multipart children come in
// index order. An embedded message gives its header lines and then its body. A text part gives its
// decoded text. Any other kind of part adds nothing.
void collectText(GMimeObject *object, std::vector<std::string> &lines, int depth) {
    // The top part is depth 0, so parts down to depth 20 are read and anything deeper is silently
    // dropped. This bounds the recursion for the 400-level nesting in the limits test.
    if (!object || depth > 20)
        return;
    if (GMIME_IS_MULTIPART(object)) {
        for (int i = 0; i < g_mime_multipart_get_count(GMIME_MULTIPART(object)); ++i)
            collectText(g_mime_multipart_get_part(GMIME_MULTIPART(object), i), lines, depth + 1);
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (!inner)
            return;
        // The header block of the returned message comes back as one allocated string. It is split
        // into lines so quoted From, To and Message-ID lines reach the filters, and it is released
        // with g_free below.
        char *headers = g_mime_object_get_headers(GMIME_OBJECT(inner), nullptr);
        for (auto &line : incoming::splitLines(headers ? headers : ""))
            lines.push_back(line);
        g_free(headers);
        collectText(g_mime_message_get_mime_part(inner), lines, depth + 1);
    } else if (GMIME_IS_TEXT_PART(object)) {
        // The text comes back as a newly allocated string that the caller owns, hence the g_free
        // after splitting; a null result counts as empty text.
        char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
        for (auto &line : incoming::splitLines(text ? text : ""))
            lines.push_back(line);
        g_free(text);
    }
}
} // namespace

// The returned ParsedBounce owns the message through its shared_ptr. input.message is only a
// borrowed pointer, valid while that shared_ptr, or a copy of it, lives.
ParsedBounce parseBounce(const std::string &bytes) {
    // The comma expression runs g_mime_init exactly once, on the first call, through static
    // initialisation; the bool exists only to carry that side effect.
    static const bool ready = (g_mime_init(), true);
    (void)ready;
    ParsedBounce parsed;
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    // A null result is allowed. The code below then leaves the sender empty and the subject as the
    // empty string, and collects no body lines.
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    // The deleter checks for null because shared_ptr still calls a custom deleter when reset is
    // given a null pointer.
    parsed.message.reset(message, [](GMimeMessage *m) {
        if (m)
            g_object_unref(m);
    });
    auto &input = parsed.input;
    input.message = message;
    std::string subject;
    if (message) {
        const char *s = g_mime_message_get_subject(message);
        subject = s ? s : "";
        // Only the first From entry is read, and only when it is a single mailbox. A group address
        // or an empty list leaves the sender empty.
        InternetAddressList *from = g_mime_message_get_from(message);
        if (from && internet_address_list_length(from) > 0) {
            InternetAddress *address = internet_address_list_get_address(from, 0);
            if (INTERNET_ADDRESS_IS_MAILBOX(address))
                input.sender = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        }
    }
    // The subject is always pushed first, even when empty or when parsing failed, so lines.front()
    // is always the subject; the senders test depends on this.
    input.lines.push_back(subject);
    if (message)
        collectText(g_mime_message_get_mime_part(message), input.lines, 0);
    // Only the subject is tested against the phrases, case-insensitively. Any one match sets the
    // flag, and a later match changes nothing.
    for (const auto &phrase : defaultPhrases())
        if (incoming::bounce::containsNoCase(subject, phrase))
            input.phraseApplies = true;
    // Addresses are gathered from every line, the subject included, in line order; nothing here
    // removes repeats.
    for (const auto &line : input.lines)
        for (auto &address : incoming::bounce::addressesIn(line))
            input.collected.push_back(address);
    return parsed;
}

// ORV_FIXTURES is defined outside this code. If the file cannot be opened, nothing is copied into
// the string stream and the result is empty.
std::string readFixture(const std::string &name) {
    std::ifstream in(std::string(ORV_FIXTURES) + "/bounces/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The braces fill the context in member order: first the list's own four addresses, then
// isListEntry as a predicate that answers true for any address.
incoming::BounceContext fixtureContext() {
    // Every address is an entry of the list, as when every member has written to it: the last
    // resort's other tests must keep out what is no failed recipient.
    return {{"subscribe@lists.example.org", "unsubscribe@lists.example.org", "news@lists.example.org",
             "news-bounces@lists.example.org"},
            [](const std::string &) { return true; }};
}

} // namespace orv::test
