// The message composer over GMime: layouts (plain, HTML, HTML with its pictures as related, HTML with
// attachments as mixed holding an alternative), UTF-8 parts with a transfer encoding that keeps lines short,
// and header hygiene.
#include "outgoing/mail/composer.h"

#include "core/gobject_ref.h"
#include "outgoing/mail/base64_file.h"
#include "outgoing/mail/inline_images.h"

#include <gmime/gmime.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace orv::outgoing {

namespace {

template <class T> using Ref = core::GObjectRef<T>;

// Header texts never carry line breaks or other control characters: each becomes a blank.
std::string headerText(const std::string &s) {
    std::string out = s;
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}

// Valid UTF-8 with LF line ends (the writer turns them into the line ends of the output).
std::string bodyText(const std::string &s) {
    gchar *valid = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string in(valid);
    g_free(valid);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            out += '\n';
            if (i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

std::string printable(const std::string &s) {
    return headerText(s);
}

GMimePart *textPart(const char *subtype, const std::string &text) {
    GMimePart *part = g_mime_part_new_with_type("text", subtype);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "utf-8");
    std::string body = bodyText(text);
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(body.data(), body.size()));
    Ref<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    // 7bit when every line is short ASCII, else quoted-printable: never a line over 998 octets.
    bool sevenBit = true;
    size_t lineLength = 0;
    for (char c : body) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == 0 ||
            (c == '\n' ? (lineLength = 0, false) : ++lineLength > 900)) {
            sevenBit = false;
            break;
        }
    }
    g_mime_part_set_content_encoding(part, sevenBit ? GMIME_CONTENT_ENCODING_7BIT
                                                    : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return part;
}

std::string lowerAscii(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::pair<const char *, const char *> contentTypeFor(const std::string &name) {
    static const struct {
        const char *ext, *type, *subtype;
    } known[] = {{".txt", "text", "plain"},
                 {".htm", "text", "html"},
                 {".html", "text", "html"},
                 {".csv", "text", "csv"},
                 {".pdf", "application", "pdf"},
                 {".zip", "application", "zip"},
                 {".png", "image", "png"},
                 {".gif", "image", "gif"},
                 {".jpg", "image", "jpeg"},
                 {".jpeg", "image", "jpeg"},
                 {".rtf", "application", "rtf"},
                 {".doc", "application", "msword"},
                 {".xlsx", "application", "vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
    std::string lower = lowerAscii(name);
    for (const auto &k : known) {
        size_t n = std::strlen(k.ext);
        if (lower.size() > n && lower.compare(lower.size() - n, n, k.ext) == 0)
            return {k.type, k.subtype};
    }
    return {"application", "octet-stream"};
}

// The part carries a placeholder line; the file's base64 replaces it once the message is written, so
// the file's bytes are read once and held only in the output.
GMimePart *attachmentPart(const std::string &path, const std::string &placeholder) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::string why = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0)
            ::close(fd);
        throw ComposeError("Cannot read the attachment " + printable(path) + ": " + why);
    }
    ::close(fd);
    std::string name = path.substr(path.find_last_of('/') + 1);
    auto [type, subtype] = contentTypeFor(name);
    GMimePart *part = g_mime_part_new_with_type(type, subtype);
    std::string line = placeholder + "\n";
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(line.data(), line.size()));
    Ref<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_BASE64));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_part_set_filename(part, headerText(name).c_str());
    return part;
}

// A unique word of letters, digits and dots: the time and 96 random bits from the kernel (one call,
// where GMime's own generator opens /dev/urandom for every message).
std::string uniqueToken() {
    static const char *digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned char bytes[12] = {};
    for (size_t got = 0; got < sizeof bytes;) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (errno != EINTR)
            break;
    }
    std::string out;
    for (unsigned long long t = static_cast<unsigned long long>(std::time(nullptr)); t; t /= 36)
        out.insert(out.begin(), digits[t % 36]);
    out += '.';
    for (unsigned char b : bytes) {
        out += digits[b % 36];
        out += digits[(b / 36) % 36];
    }
    return out;
}

Mailbox mailboxOrThrow(const std::string &text) {
    auto m = parseMailbox(text);
    if (!m)
        throw ComposeError("\"" + printable(text) + "\" is not a valid e-mail address");
    return *m;
}

void addMailbox(InternetAddressList *list, const Mailbox &m) {
    Ref<InternetAddress> ia(
        internet_address_mailbox_new(m.name.empty() ? nullptr : m.name.c_str(), m.address.c_str()));
    internet_address_set_charset(ia.get(), "utf-8");
    internet_address_list_add(list, ia.get());
}

std::string domainOf(const std::string &address) {
    size_t at = address.rfind('@');
    return at == std::string::npos ? std::string("localhost") : address.substr(at + 1);
}

} // namespace

void ensureMimeInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

std::optional<Mailbox> parseMailbox(const std::string &text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
    ensureMimeInitialised();
    Ref<InternetAddressList> list(internet_address_list_parse(nullptr, text.c_str()));
    if (!list || internet_address_list_length(list.get()) != 1)
        return std::nullopt;
    InternetAddress *ia = internet_address_list_get_address(list.get(), 0);
    if (!INTERNET_ADDRESS_IS_MAILBOX(ia))
        return std::nullopt;
    const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia));
    std::string a = addr ? addr : "";
    size_t at = a.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= a.size() || a.find('@', at + 1) != std::string::npos)
        return std::nullopt;
    for (char c : a)
        if (c == ' ' || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '\\')
            return std::nullopt;
    // GMime repairs what it can; the address must stand in the text exactly as it was read.
    std::string written = text;
    size_t lt = text.rfind('<');
    if (lt != std::string::npos) {
        size_t gt = text.find('>', lt);
        if (gt == std::string::npos || text.find_first_not_of(" \t", gt + 1) != std::string::npos)
            return std::nullopt;
        written = text.substr(lt + 1, gt - lt - 1);
    }
    size_t b = written.find_first_not_of(" \t"), e = written.find_last_not_of(" \t");
    if (b == std::string::npos || written.substr(b, e - b + 1) != a)
        return std::nullopt;
    const char *name = internet_address_get_name(ia);
    return Mailbox{name ? name : "", a};
}

namespace {

// The headers that change from one e-mail of a sending to the next.
struct ChangingHeaders {
    std::vector<Mailbox> to, cc, bcc; // bcc empty unless it is written
    std::string subject;
    GDateTime *date = nullptr;
    std::string messageId;
};

void setAddresses(GMimeMessage *msg, GMimeAddressType type, const std::vector<Mailbox> &mailboxes) {
    InternetAddressList *list = g_mime_message_get_addresses(msg, type);
    if (internet_address_list_length(list) > 0)
        internet_address_list_clear(list);
    for (const auto &mb : mailboxes)
        addMailbox(list, mb);
}

// Sets the changing headers in place: on a reused message each keeps its position.
void setChangingHeaders(GMimeMessage *msg, const ChangingHeaders &h) {
    setAddresses(msg, GMIME_ADDRESS_TYPE_TO, h.to);
    setAddresses(msg, GMIME_ADDRESS_TYPE_CC, h.cc);
    setAddresses(msg, GMIME_ADDRESS_TYPE_BCC, h.bcc);
    g_mime_message_set_subject(msg, h.subject.c_str(), "utf-8");
    // A sending makes many e-mails a second: the date is written (and read back by GMime) only when
    // its second changed.
    GDateTime *was = g_mime_message_get_date(msg);
    if (!was || g_date_time_to_unix(was) != g_date_time_to_unix(h.date) ||
        g_date_time_get_utc_offset(was) != g_date_time_get_utc_offset(h.date))
        g_mime_message_set_date(msg, h.date);
    g_mime_message_set_message_id(msg, h.messageId.c_str());
}

// What a message without attachments is built from, beside its changing headers. A sending composes
// the same text for thousands of recipients, so the last tree built on a thread is kept and only the
// changing headers are set anew when the next message matches it: building and freeing the MIME tree
// costs more than the rest of a small message. Whether each address list is empty is part of the
// match, so a header never has to vanish from a reused tree.
using ListsEmpty = std::array<bool, 3>; // To, Cc, the written Bcc

ListsEmpty listsEmpty(const ChangingHeaders &h) {
    return {h.to.empty(), h.cc.empty(), h.bcc.empty()};
}

auto treeFields(const OutgoingMessage &m, const ComposeOptions &o, const ListsEmpty &empty) {
    return std::make_tuple(std::cref(m.fromName), std::cref(m.fromAddress), std::cref(m.replyTo),
                           std::cref(m.body), std::cref(m.plainText), std::cref(m.removeAddress), m.isHtml,
                           m.readReceipt, m.kind, o.crlf, o.keepBcc, empty);
}

struct ReusedMessage {
    OutgoingMessage text; // what the tree was built from (its changing headers left out)
    ComposeOptions options;
    ListsEmpty empty{};
    Ref<GMimeMessage> message;

    bool matches(const OutgoingMessage &m, const ComposeOptions &o, const ChangingHeaders &h) const {
        return message && m.attachments.empty() &&
               treeFields(text, options, empty) == treeFields(m, o, listsEmpty(h));
    }
    void keep(Ref<GMimeMessage> built, const OutgoingMessage &m, const ComposeOptions &o,
              const ChangingHeaders &h) {
        text = m;
        text.to.clear(), text.cc.clear(), text.bcc.clear();
        options = o;
        empty = listsEmpty(h);
        message = std::move(built);
    }
};

ReusedMessage &lastMessage() {
    thread_local ReusedMessage last;
    return last;
}

// The message's tree, with the changing headers set where they belong, and the files whose base64
// replaces each placeholder line once it is written.
struct BuiltMessage {
    Ref<GMimeMessage> message;
    std::vector<std::string> files, placeholders;
};

BuiltMessage buildMessage(const OutgoingMessage &m, const std::optional<Mailbox> &from,
                          const ChangingHeaders &h, const std::string &domain) {
    BuiltMessage built;
    built.message.reset(g_mime_message_new(TRUE));
    GMimeMessage *msg = built.message.get();
    if (from) {
        addMailbox(g_mime_message_get_from(msg), *from);
        addMailbox(g_mime_message_get_sender(msg), *from);
    }
    if (auto replyTo = m.replyTo.empty() ? std::nullopt : parseMailbox(m.replyTo))
        addMailbox(g_mime_message_get_reply_to(msg), *replyTo);
    setChangingHeaders(msg, h);

    GMimeObject *top = GMIME_OBJECT(msg);
    if (m.readReceipt && from) {
        Ref<InternetAddress> ia(internet_address_mailbox_new(
            from->name.empty() ? nullptr : from->name.c_str(), from->address.c_str()));
        internet_address_set_charset(ia.get(), "utf-8");
        char *value = internet_address_to_string(ia.get(), nullptr, TRUE);
        g_mime_object_set_header(top, "Disposition-Notification-To", value, "utf-8");
        g_free(value);
    }
    if (m.kind == MailKind::ListMail && !m.removeAddress.empty()) {
        if (auto remove = parseMailbox(m.removeAddress))
            g_mime_object_set_header(top, "List-Unsubscribe",
                                     ("<mailto:" + remove->address + "?subject=unsubscribe>").c_str(),
                                     nullptr);
    }
    if (m.kind == MailKind::Acknowledgement)
        g_mime_object_set_header(top, "Auto-Submitted", "auto-replied", nullptr);
    // Attached pictures the HTML shows go inline beside it; the rest stay attachments.
    InlineSplit split;
    if (m.isHtml && !m.attachments.empty())
        split = splitInlineImages(m.body, m.attachments, uniqueToken() + "@" + domain);
    else
        split.attachments = m.attachments;
    const std::string &html = m.isHtml && !split.inlineFiles.empty() ? split.html : m.body;
    // Every file's part in the order it is written: the inline pictures, then the attachments.
    std::vector<std::string> &files = built.files;
    files = split.inlineFiles;
    files.insert(files.end(), split.attachments.begin(), split.attachments.end());

    // A base64 text no attachment can produce (its characters never include "-").
    std::string placeholderPrefix = files.empty() ? "" : "ORV-ATTACHMENT-" + uniqueToken() + "-";
    std::vector<std::string> &placeholders = built.placeholders;
    auto filePart = [&](const std::string &path) {
        placeholders.push_back(placeholderPrefix + std::to_string(placeholders.size()) + "X");
        return Ref<GMimePart>(attachmentPart(path, placeholders.back()));
    };

    // Layout: one text part; an HTML part with pictures is related holding the HTML then the
    // pictures; with attachments, mixed holding the text (an alternative of plain then the HTML or its
    // related) and the attachments after it.
    Ref<GMimeObject> textObject;
    if (m.isHtml && !split.inlineFiles.empty()) {
        Ref<GMimeMultipart> related(g_mime_multipart_new_with_subtype("related"));
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(related.get()), "type", "text/html");
        Ref<GMimePart> htmlPart(textPart("html", html));
        g_mime_multipart_add(related.get(), GMIME_OBJECT(htmlPart.get()));
        for (std::size_t i = 0; i < split.inlineFiles.size(); ++i) {
            Ref<GMimePart> picture = filePart(split.inlineFiles[i]);
            g_mime_object_set_content_id(GMIME_OBJECT(picture.get()), split.contentIds[i].c_str());
            g_mime_object_set_disposition(GMIME_OBJECT(picture.get()), GMIME_DISPOSITION_INLINE);
            g_mime_multipart_add(related.get(), GMIME_OBJECT(picture.get()));
        }
        textObject.reset(GMIME_OBJECT(related.release()));
    } else {
        textObject.reset(GMIME_OBJECT(textPart(m.isHtml ? "html" : "plain", m.body)));
    }
    Ref<GMimeObject> body;
    if (split.attachments.empty()) {
        body = std::move(textObject);
    } else {
        Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        if (m.isHtml) {
            Ref<GMimeMultipart> alt(g_mime_multipart_new_with_subtype("alternative"));
            Ref<GMimePart> plain(textPart("plain", m.plainText));
            g_mime_multipart_add(alt.get(), GMIME_OBJECT(plain.get()));
            g_mime_multipart_add(alt.get(), textObject.get());
            g_mime_multipart_add(mixed.get(), GMIME_OBJECT(alt.get()));
        } else {
            g_mime_multipart_add(mixed.get(), textObject.get());
        }
        for (const auto &path : split.attachments) {
            Ref<GMimePart> a = filePart(path);
            g_mime_multipart_add(mixed.get(), GMIME_OBJECT(a.get()));
        }
        body.reset(GMIME_OBJECT(mixed.release()));
    }
    g_mime_message_set_mime_part(msg, body.get());
    return built;
}

std::vector<Mailbox> mailboxesOrThrow(const std::vector<std::string> &texts) {
    std::vector<Mailbox> out;
    out.reserve(texts.size());
    for (const auto &t : texts)
        out.push_back(mailboxOrThrow(t));
    return out;
}

// To, CC and BCC addresses, bare, in that order; an e-mail without any is refused.
std::vector<std::string> recipientsOf(const std::vector<Mailbox> &to, const std::vector<Mailbox> &cc,
                                      const std::vector<Mailbox> &bcc) {
    std::vector<std::string> out;
    for (const auto *list : {&to, &cc, &bcc})
        for (const auto &mb : *list)
            out.push_back(mb.address);
    if (out.empty())
        throw ComposeError("The e-mail has no recipient");
    return out;
}

// An acknowledgement goes out with the null sender, so no automatic answer can come back to it.
std::string envelopeSender(const OutgoingMessage &m, const std::optional<Mailbox> &from) {
    return m.kind != MailKind::Acknowledgement && from ? from->address : std::string();
}

} // namespace

ComposedMessage composeMessage(const OutgoingMessage &m, const ComposeOptions &options) {
    ensureMimeInitialised();
    ComposedMessage out;
    std::optional<Mailbox> from;
    if (!m.fromAddress.empty()) {
        from = mailboxOrThrow(m.fromAddress);
        from->name = headerText(m.fromName);
    }
    ChangingHeaders h;
    h.to = mailboxesOrThrow(m.to);
    h.cc = mailboxesOrThrow(m.cc);
    std::vector<Mailbox> bcc = mailboxesOrThrow(m.bcc);
    out.recipients = recipientsOf(h.to, h.cc, bcc);
    if (options.keepBcc)
        h.bcc = std::move(bcc);
    h.subject = headerText(m.subject);
    // The zone is read once: asking GLib for the local zone reads /etc/localtime on every call, which
    // costs more than the rest of a small message. (Its rules still cover summer time.)
    static GTimeZone *zone = g_time_zone_new_local();
    h.date = options.date ? g_date_time_new_from_unix_local(*options.date) : g_date_time_new_now(zone);
    std::unique_ptr<GDateTime, void (*)(GDateTime *)> dateOwner(h.date, g_date_time_unref);
    std::string domain = domainOf(from ? from->address : "");
    out.messageId = uniqueToken() + "@" + domain;
    h.messageId = out.messageId;

    ReusedMessage &last = lastMessage();
    BuiltMessage built;
    if (last.matches(m, options, h)) {
        built.message = std::move(last.message);
        setChangingHeaders(built.message.get(), h);
    } else {
        last.message.reset(); // a tree that no longer matches is not kept
        built = buildMessage(m, from, h, domain);
    }
    GMimeObject *top = GMIME_OBJECT(built.message.get());
    const std::vector<std::string> &files = built.files, &placeholders = built.placeholders;

    GMimeFormatOptions *format = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(format, options.crlf ? GMIME_NEWLINE_FORMAT_DOS
                                                                  : GMIME_NEWLINE_FORMAT_UNIX);
    // Room for the whole message up front: growing a 15 MB text by doubling copies it again and again.
    size_t estimate = 4 * 1024 + m.body.size() * 3 / 2 + m.plainText.size() * 3 / 2;
    for (const auto &path : files) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            estimate += static_cast<size_t>(st.st_size) / 3 * 4 * 78 / 76 + 1024;
    }
    GByteArray *array = g_byte_array_sized_new(static_cast<guint>(4 * 1024 + m.body.size() * 3 / 2));
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array));
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), TRUE);
    ssize_t written = g_mime_object_write_to_stream(top, format, stream.get());
    g_mime_format_options_free(format);
    if (written < 0)
        throw ComposeError("The e-mail could not be written (an attachment could not be read)");
    // The attachments' base64 in place of their placeholder lines.
    const char *data = reinterpret_cast<const char *>(array->data);
    std::string_view text(data, array->len);
    std::string newline = options.crlf ? "\r\n" : "\n";
    out.bytes.reserve(estimate);
    size_t pos = 0;
    for (size_t i = 0; i < placeholders.size(); ++i) {
        size_t at = text.find(placeholders[i] + newline, pos);
        if (at == std::string_view::npos)
            throw ComposeError("The e-mail could not be written (attachment " + std::to_string(i + 1) + ")");
        out.bytes.append(text.substr(pos, at - pos));
        appendBase64File(out.bytes, files[i], newline);
        pos = at + placeholders[i].size() + newline.size();
    }
    out.bytes.append(text.substr(pos));
    out.envelopeFrom = envelopeSender(m, from);
    if (m.attachments.empty())
        last.keep(std::move(built.message), m, options, h);
    return out;
}

Envelope envelopeOf(const OutgoingMessage &m) {
    std::optional<Mailbox> from;
    if (!m.fromAddress.empty())
        from = mailboxOrThrow(m.fromAddress);
    return {envelopeSender(m, from),
            recipientsOf(mailboxesOrThrow(m.to), mailboxesOrThrow(m.cc), mailboxesOrThrow(m.bcc))};
}

} // namespace orv::outgoing
