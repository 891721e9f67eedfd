// GMime parsing for the mail tests.
#include "mime_reader.h"

#include <stdexcept>

namespace orv::test {

namespace {
// Appends obj's MIME type and, for a multipart, its children inside parentheses, recursing
// depth-first. For example, a mixed part holding an alternative of plain and html, plus a png,
// gives "multipart/mixed(multipart/alternative(text/plain,text/html),image/png)".
void layoutOf(GMimeObject *obj, std::string &out) {
    GMimeContentType *ct = g_mime_object_get_content_type(obj);
    // g_mime_content_type_get_mime_type returns a newly allocated string, so it is freed with
    // g_free once appended.
    char *mime = g_mime_content_type_get_mime_type(ct);
    out += mime;
    g_free(mime);
    if (GMIME_IS_MULTIPART(obj)) {
        out += "(";
        int n = g_mime_multipart_get_count(GMIME_MULTIPART(obj));
        for (int i = 0; i < n; ++i) {
            // A comma goes before every child but the first, so an empty multipart gives "()".
            if (i)
                out += ",";
            layoutOf(g_mime_multipart_get_part(GMIME_MULTIPART(obj), i), out);
        }
        out += ")";
    }
}
// Collects the non-multipart parts depth-first in document order; containers themselves are never
// added, and an empty multipart adds nothing.
void leavesOf(GMimeObject *obj, std::vector<GMimeObject *> &out) {
    if (GMIME_IS_MULTIPART(obj)) {
        int n = g_mime_multipart_get_count(GMIME_MULTIPART(obj));
        for (int i = 0; i < n; ++i)
            leavesOf(g_mime_multipart_get_part(GMIME_MULTIPART(obj), i), out);
    } else {
        out.push_back(obj);
    }
}
} // namespace

ParsedMail::ParsedMail(const std::string &bytes) {
    g_mime_init(); // counted by GMime: harmless when the code under test did it already
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    // A null options pointer selects GMime's default parser options. Parser and stream are
    // unreferenced once the message is built; msg_ keeps its own reference, released in the
    // destructor.
    msg_ = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    // Throwing here means the destructor never runs with a null msg_.
    if (!msg_)
        throw std::runtime_error("GMime could not parse the message");
}

ParsedMail::~ParsedMail() {
    g_object_unref(msg_);
}

std::string ParsedMail::header(const char *name) const {
    // An absent header gives null, turned into "", so header() cannot tell an empty header from a
    // missing one; hasHeader does.
    const char *v = g_mime_object_get_header(GMIME_OBJECT(msg_), name);
    return v ? v : "";
}

bool ParsedMail::hasHeader(const char *name) const {
    return g_mime_object_get_header(GMIME_OBJECT(msg_), name) != nullptr;
}

std::string ParsedMail::subject() const {
    const char *s = g_mime_message_get_subject(msg_);
    return s ? s : "";
}

std::vector<std::string> ParsedMail::addresses(GMimeAddressType type) const {
    std::vector<std::string> out;
    // From and Sender have their own getters; every other type goes through
    // g_mime_message_get_addresses.
    InternetAddressList *list = type == GMIME_ADDRESS_TYPE_FROM ? g_mime_message_get_from(msg_)
                                : type == GMIME_ADDRESS_TYPE_SENDER
                                    ? g_mime_message_get_sender(msg_)
                                    : g_mime_message_get_addresses(msg_, type);
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress *ia = internet_address_list_get_address(list, i);
        const char *name = internet_address_get_name(ia);
        // Each entry is read as a mailbox. A missing display name leaves a leading space, e.g. "
        // <a@x>", while name "Ann" gives "Ann <a@x>".
        const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia));
        out.push_back(std::string(name ? name : "") + " <" + addr + ">");
    }
    return out;
}

std::string ParsedMail::layout() const {
    std::string out;
    // The walk starts at the message's top-level body part, not at the message itself, so headers
    // are not part of the layout.
    layoutOf(g_mime_message_get_mime_part(msg_), out);
    return out;
}

std::vector<GMimeObject *> ParsedMail::leaves() const {
    std::vector<GMimeObject *> out;
    leavesOf(g_mime_message_get_mime_part(msg_), out);
    return out;
}

std::string ParsedMail::text(GMimeObject *leaf) {
    // The leaf must be a text part; the returned string is newly allocated and is freed after it
    // has been copied.
    char *t = g_mime_text_part_get_text(GMIME_TEXT_PART(leaf));
    std::string out = t ? t : "";
    g_free(t);
    return out;
}

std::string ParsedMail::content(GMimeObject *leaf) {
    // The data wrapper's content is written into a memory stream and copied from the stream's byte
    // array. That array belongs to the stream, so the copy must be made before the unref.
    GMimeDataWrapper *w = g_mime_part_get_content(GMIME_PART(leaf));
    GMimeStream *mem = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(w, mem);
    GByteArray *a = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    std::string out(reinterpret_cast<const char *>(a->data), a->len);
    g_object_unref(mem);
    return out;
}

std::string headerBlock(const std::string &bytes) {
    // The header block ends at the first blank line, trying the CRLF form first and then bare LF.
    // With neither, npos makes substr return the whole input.
    size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos)
        end = bytes.find("\n\n");
    return bytes.substr(0, end);
}

} // namespace orv::test
