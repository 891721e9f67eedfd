// Reading one message with GMime into the current-message fields: decoded subject, names and body
// text, the sender by SenderAddressMethod, the first recipient, the date and the kept headers.
#include "incoming/reader/message_reader.h"

#include "core/address.h"
#include "core/gobject_ref.h"
#include "core/text.h"

#include <gmime/gmime.h>

#include <cstring>
#include <ctime>
#include <mutex>

namespace orv::incoming {

namespace {
GMimeParserOptions *parserOptions() {
    static GMimeParserOptions *options = [] {
        initMime();
        GMimeParserOptions *o = g_mime_parser_options_new();
        // Mail in the wild breaks the rules; read it as a mail program would.
        g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_address_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        static const char *fallback[] = {"utf-8", "iso-8859-1", nullptr};
        g_mime_parser_options_set_fallback_charsets(o, fallback);
        return o;
    }();
    return options;
}

// One parser per thread, given each message's stream in turn: a new parser costs about a tenth of a
// parse, and a parser used before parses faster (its buffers are there). It keeps the last stream, a
// copy of the message, until the next one; after a large message it is let go at once.
struct HeldParser {
    core::GObjectRef<GMimeParser> parser;
    void release() { parser.reset(); }
};
thread_local HeldParser heldParser;
constexpr size_t kKeepParserBelow = 1 << 20;

GMimeParser *parserFor(GMimeStream *stream) {
    if (heldParser.parser)
        g_mime_parser_init_with_stream(heldParser.parser.get(), stream);
    else
        heldParser.parser.reset(g_mime_parser_new_with_stream(stream));
    return heldParser.parser.get();
}

std::string text(const char *s) {
    return s ? std::string(s) : std::string();
}

std::string header(GMimeObject *object, const char *name) {
    return text(g_mime_object_get_header(object, name));
}

struct Mailbox {
    std::string name, address;
};

// The first mailbox of an address list (members of a group included).
bool firstMailbox(InternetAddressList *list, Mailbox &out) {
    if (!list)
        return false;
    int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress *a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            std::string addr = text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
            if (addr.empty())
                continue;
            out = {text(internet_address_get_name(a)), addr};
            return true;
        }
        if (INTERNET_ADDRESS_IS_GROUP(a) &&
            firstMailbox(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out))
            return true;
    }
    return false;
}

bool mailboxOf(GMimeMessage *m, GMimeAddressType type, Mailbox &out) {
    return firstMailbox(g_mime_message_get_addresses(m, type), out);
}

// Method 0: an address written inside the From display name ("user@example.com via Forms").
bool addressInName(GMimeMessage *m, Mailbox &out) {
    InternetAddressList *from = g_mime_message_get_from(m);
    if (!from || internet_address_list_length(from) == 0)
        return false;
    std::string name = text(internet_address_get_name(internet_address_list_get_address(from, 0)));
    size_t pos = 0;
    while (pos < name.size()) {
        size_t b = name.find_first_not_of(" \t<>()\"',;", pos);
        if (b == std::string::npos)
            break;
        size_t e = name.find_first_of(" \t<>()\"',;", b);
        std::string word = name.substr(b, e == std::string::npos ? std::string::npos : e - b);
        if (core::LooksLikeAddress(word)) {
            out = {name, word};
            return true;
        }
        pos = e == std::string::npos ? name.size() : e;
    }
    return false;
}

bool findSender(GMimeMessage *m, int method, Mailbox &out) {
    switch (method) {
    case 0:
        return addressInName(m, out);
    case 1:
        return mailboxOf(m, GMIME_ADDRESS_TYPE_FROM, out) || mailboxOf(m, GMIME_ADDRESS_TYPE_REPLY_TO, out);
    case 2:
    case 3:
        return mailboxOf(m, GMIME_ADDRESS_TYPE_REPLY_TO, out) || mailboxOf(m, GMIME_ADDRESS_TYPE_FROM, out);
    case 4:
        return mailboxOf(m, GMIME_ADDRESS_TYPE_SENDER, out) || mailboxOf(m, GMIME_ADDRESS_TYPE_FROM, out);
    default:
        return mailboxOf(m, GMIME_ADDRESS_TYPE_FROM, out);
    }
}

std::string dateOf(GMimeMessage *m) {
    GDateTime *d = g_mime_message_get_date(m);
    if (!d)
        return {};
    // The C library's local time: GLib would look the zone up again for every message.
    std::time_t t = static_cast<std::time_t>(g_date_time_to_unix(d));
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    char buffer[32];
    if (!std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local))
        return {};
    return buffer;
}

// The content of a part with its transfer encoding undone. Quoted-printable and base64 go through
// GMime's decoders over the whole content at once, without the filter streams GMime's own copy builds
// for every part (the decoders keep their state, so one step gives what the filter's steps give).
std::string decodedContent(GMimeDataWrapper *content) {
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    const bool coded =
        encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE || encoding == GMIME_CONTENT_ENCODING_BASE64;
    GMimeStream *stream = g_mime_data_wrapper_get_stream(content);
    if (stream &&
        (coded || encoding == GMIME_CONTENT_ENCODING_DEFAULT || encoding == GMIME_CONTENT_ENCODING_7BIT ||
         encoding == GMIME_CONTENT_ENCODING_8BIT || encoding == GMIME_CONTENT_ENCODING_BINARY)) {
        std::string raw;
        char buffer[4096];
        ssize_t n = 0;
        if (g_mime_stream_reset(stream) == 0) {
            while ((n = g_mime_stream_read(stream, buffer, sizeof buffer)) > 0)
                raw.append(buffer, static_cast<size_t>(n));
            g_mime_stream_reset(stream);
            if (n == 0) {
                if (!coded)
                    return raw;
                GMimeEncoding state;
                g_mime_encoding_init_decode(&state, encoding);
                std::string out(g_mime_encoding_outlen(&state, raw.size()) + 16, '\0');
                size_t used = g_mime_encoding_step(&state, raw.data(), raw.size(), out.data());
                used += g_mime_encoding_flush(&state, nullptr, 0, out.data() + used);
                out.resize(used);
                return out;
            }
        }
    }
    core::GObjectRef<GMimeStream> mem(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, mem.get());
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    return std::string(reinterpret_cast<const char *>(bytes->data), bytes->len);
}

bool isAscii(const std::string &text) {
    for (unsigned char c : text)
        if (c == 0 || c >= 0x80)
            return false;
    return true;
}

// The decoded text of a text part in UTF-8 (ending at a NUL byte, as GMime's text does); its raw
// content when decoding fails. Text already in UTF-8 (or plain ASCII) is taken as it is, ISO 8859-1
// converted here, other charsets through GMime's conversion; a part without a charset that is not
// UTF-8 is read in the fallback charsets, as its headers would be.
std::string partText(GMimeTextPart *part) {
    GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part));
    if (!content)
        return {};
    const char *charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    const bool utf8 = charset && g_ascii_strcasecmp(charset, "utf-8") == 0;
    const bool ascii = charset && g_ascii_strcasecmp(charset, "us-ascii") == 0;
    if (!charset || utf8 || ascii) {
        std::string raw = decodedContent(content);
        if (!charset) {
            raw.resize(std::strlen(raw.c_str())); // text ends at a NUL byte
            if (g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr))
                return raw;
            char *decoded = g_mime_utils_decode_8bit(parserOptions(), raw.data(), raw.size());
            std::string out = decoded ? decoded : raw;
            g_free(decoded);
            return out;
        }
        if (utf8 ? g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr) : isAscii(raw))
            return raw;
    }
    if (charset &&
        (g_ascii_strcasecmp(charset, "iso-8859-1") == 0 || g_ascii_strcasecmp(charset, "latin1") == 0)) {
        // Each byte is its own code point: the conversion cannot fail, so it is done here.
        std::string raw = decodedContent(content);
        raw.resize(std::strlen(raw.c_str()));
        std::string out;
        out.reserve(raw.size() + raw.size() / 8);
        for (unsigned char c : raw) {
            if (c < 0x80)
                out += static_cast<char>(c);
            else
                core::appendUtf8(out, c);
        }
        return out;
    }
    if (char *t = g_mime_text_part_get_text(part)) {
        std::string out(t);
        g_free(t);
        return out;
    }
    return decodedContent(content);
}

bool isAttachment(GMimeObject *object) {
    const char *disposition = g_mime_object_get_disposition(object);
    return disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
}

// Collects the inline text parts of one subtype ("plain" or "html"), in order. Attached messages
// (message/rfc822) are not part of the text a reader sees; multipart/alternative gives one choice.
void collectText(GMimeObject *object, const char *subtype, std::string &out) {
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *mp = GMIME_MULTIPART(object);
        int n = g_mime_multipart_get_count(mp);
        GMimeContentType *ct = g_mime_object_get_content_type(object);
        bool alternative = ct && g_mime_content_type_is_type(ct, "multipart", "alternative");
        for (int i = 0; i < n; ++i) {
            size_t before = out.size();
            collectText(g_mime_multipart_get_part(mp, i), subtype, out);
            if (alternative && out.size() != before)
                break;
        }
        return;
    }
    if (!GMIME_IS_TEXT_PART(object) || isAttachment(object))
        return;
    GMimeContentType *ct = g_mime_object_get_content_type(object);
    if (!ct || !g_mime_content_type_is_type(ct, "text", subtype))
        return;
    std::string t = partText(GMIME_TEXT_PART(object));
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += t;
}

std::string bodyText(GMimeMessage *m) {
    GMimeObject *body = g_mime_message_get_mime_part(m);
    if (!body)
        return {};
    std::string out;
    collectText(body, "plain", out);
    if (!out.empty())
        return out;
    std::string html;
    collectText(body, "html", html);
    return htmlToText(html);
}

// A message GMime cannot make anything of: its subject line if one is found, the rest as the body.
ListMessage rawMessage(std::string_view bytes) {
    ListMessage r;
    size_t sep = bytes.find("\n\n");
    size_t sepCrlf = bytes.find("\r\n\r\n");
    size_t bodyAt = std::min(sep == std::string_view::npos ? bytes.size() : sep + 2,
                             sepCrlf == std::string_view::npos ? bytes.size() : sepCrlf + 4);
    for (const std::string &line : splitLines(bytes.substr(0, bodyAt)))
        if (line.size() > 8 && g_ascii_strncasecmp(line.c_str(), "Subject:", 8) == 0)
            r.edtsubject = line.substr(line.find_first_not_of(' ', 8) == std::string::npos
                                           ? line.size()
                                           : line.find_first_not_of(' ', 8));
    r.Memo1 = splitLines(bytes.substr(bodyAt < bytes.size() ? bodyAt : 0));
    return r;
}
} // namespace

void initMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

std::vector<std::string> splitLines(std::string_view t) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\r' && t[i] != '\n')
            continue;
        lines.emplace_back(t.substr(start, i - start));
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < t.size())
        lines.emplace_back(t.substr(start));
    return lines;
}

ListMessage readMessage(std::string_view bytes, int senderAddressMethod) {
    GMimeParserOptions *options = parserOptions();
    GMimeMessage *m = nullptr;
    {
        core::GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
        m = g_mime_parser_construct_message(parserFor(stream.get()), options);
    }
    if (bytes.size() >= kKeepParserBelow)
        heldParser.release();
    if (!m)
        return rawMessage(bytes);

    ListMessage r;
    r.message = std::shared_ptr<GMimeMessage>(m, core::GObjectUnref());
    r.edtsubject = text(g_mime_message_get_subject(m));
    r.Memo1 = splitLines(bodyText(m));
    Mailbox sender;
    r.senderFound = findSender(m, senderAddressMethod, sender);
    if (r.senderFound) {
        r.edtsender = sender.address;
        r.edtsendername = core::CleanDisplayName(sender.name);
    }
    r.edtdate = dateOf(m);
    Mailbox to;
    if (mailboxOf(m, GMIME_ADDRESS_TYPE_TO, to))
        r.edtFirstRecipient = core::FormatNameAndAddress(to.name, to.address);

    GMimeObject *obj = GMIME_OBJECT(m);
    r.messageId = text(g_mime_message_get_message_id(m));
    r.returnPath = header(obj, "Return-Path");
    r.autoSubmitted = header(obj, "Auto-Submitted");
    r.xAutoreply = header(obj, "X-Autoreply");
    r.precedence = header(obj, "Precedence");
    if (GMimeObject *part = g_mime_message_get_mime_part(m)) {
        if (GMimeContentType *ct = g_mime_object_get_content_type(part)) {
            char *type = g_mime_content_type_get_mime_type(ct);
            r.contentType = text(type);
            g_free(type);
        }
    }
    return r;
}

bool readSender(ListMessage &m, int senderAddressMethod) {
    Mailbox sender;
    m.senderFound = m.message && findSender(m.message.get(), senderAddressMethod, sender);
    m.edtsender = m.senderFound ? sender.address : std::string();
    m.edtsendername = m.senderFound ? core::CleanDisplayName(sender.name) : std::string();
    return m.senderFound;
}

} // namespace orv::incoming
