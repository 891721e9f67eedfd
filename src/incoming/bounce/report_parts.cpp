// Finding the report, the notice text and the returned headers in a parsed message (GMime).
#include "incoming/bounce/report_parts.h"

#include "core/gobject_ref.h"
#include "incoming/bounce/bounce_text.h"
#include "incoming/reader/message_reader.h"

#include <gmime/gmime.h>

namespace orv::incoming::bounce {

namespace {
// Depth is counted from the top-level body; the part limit covers every object visited in the
// whole tree, multiparts included; notice text is capped per kind at 1 MiB, report and header
// texts at 8 MiB each.
constexpr int maxDepth = 12;
constexpr size_t maxParts = 1000;
constexpr size_t maxNoticeBytes = 1 << 20;
constexpr size_t maxReportBytes = 8 << 20;

// The whole content is decoded into the memory stream first; only the copy into the string is cut
// to `limit` bytes.
std::string decodedContent(GMimePart *part, size_t limit) {
    GMimeDataWrapper *wrapper = g_mime_part_get_content(part);
    if (!wrapper)
        return {};
    core::GObjectRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(wrapper, stream.get());
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    std::string text;
    if (bytes)
        text.assign(reinterpret_cast<const char *>(bytes->data), std::min<size_t>(bytes->len, limit));
    return text;
}

// Text parts go through g_mime_text_part_get_text, other leaf parts give their decoded bytes;
// multiparts and message parts give an empty string.
std::string textOf(GMimeObject *object, size_t limit) {
    if (GMIME_IS_TEXT_PART(object)) {
        char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
        std::string out = text ? std::string(text).substr(0, limit) : std::string();
        g_free(text);
        return out;
    }
    if (GMIME_IS_PART(object))
        return decodedContent(GMIME_PART(object), limit);
    return {};
}

bool isType(GMimeObject *object, const char *type, const char *subtype) {
    GMimeContentType *contentType = g_mime_object_get_content_type(object);
    return contentType && g_mime_content_type_is_type(contentType, type, subtype);
}

// Only an explicit attachment disposition counts; an inline or absent disposition keeps the part
// readable as notice text.
bool isAttachment(GMimeObject *object) {
    GMimeContentDisposition *disposition = g_mime_object_get_content_disposition(object);
    return disposition && g_mime_content_disposition_is_attachment(disposition);
}

// State of one depth-first walk: each report field keeps the first part found, and `seen` counts
// objects across all branches.
struct Walk {
    bool withNotice = false;
    ReportParts parts;
    std::vector<std::string> html; // used only when no plain text is found
    size_t plainBytes = 0, htmlBytes = 0, seen = 0;

    // The cap is tested before adding, so one text may carry the total past it. With texts of 900
    // KiB each, two are kept (1.8 MiB) and a third is dropped.
    void addText(std::vector<std::string> &to, size_t &bytes, std::string text) {
        if (bytes >= maxNoticeBytes)
            return;
        bytes += text.size();
        for (auto &line : splitLines(text))
            to.push_back(std::move(line));
    }

    // Only the first returned header block is kept. A message part contributes its inner message's
    // serialized headers; a headers part contributes its decoded text.
    void returnedHeaders(GMimeObject *object) {
        if (!parts.returnedHeaders.empty())
            return;
        if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            if (!inner)
                return;
            char *headers = g_mime_object_get_headers(GMIME_OBJECT(inner), nullptr);
            if (headers)
                parts.returnedHeaders.assign(headers, std::min<size_t>(strlen(headers), maxReportBytes));
            g_free(headers);
        } else {
            parts.returnedHeaders = textOf(object, maxReportBytes);
        }
    }

    void visit(GMimeObject *object, int depth) {
        // `seen` is incremented before the test, so the 1001st object and everything after it is
        // skipped, as is anything deeper than level 12.
        if (!object || depth > maxDepth || ++seen > maxParts)
            return;
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart *multipart = GMIME_MULTIPART(object);
            // Only the first multipart/report sets the type. A missing report-type parameter
            // becomes "unknown", so an empty type still means no report was found.
            if (isType(object, "multipart", "report") && parts.reportType.empty()) {
                const char *type =
                    g_mime_content_type_get_parameter(g_mime_object_get_content_type(object), "report-type");
                parts.reportType = type ? lowerAscii(trimmed(type)) : std::string("unknown");
            }
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count; ++i)
                visit(g_mime_multipart_get_part(multipart, i), depth + 1);
            return;
        }
        if (GMIME_IS_MESSAGE_PART(object)) {
            returnedHeaders(object); // the returned message: its headers only, never its parts
            return;
        }
        if (isType(object, "message", "delivery-status") ||
            isType(object, "message", "global-delivery-status")) {
            if (parts.deliveryStatus.empty())
                parts.deliveryStatus = textOf(object, maxReportBytes);
        } else if (isType(object, "message", "feedback-report")) {
            if (parts.feedbackReport.empty())
                parts.feedbackReport = textOf(object, maxReportBytes);
        } else if (isType(object, "text", "rfc822-headers") || isType(object, "message", "global-headers")) {
            returnedHeaders(object);
        } else if (!withNotice) {
            return;
        } else if (isType(object, "text", "plain") && !isAttachment(object)) {
            addText(parts.notice, plainBytes, textOf(object, maxNoticeBytes));
        } else if (isType(object, "text", "html") && !isAttachment(object)) {
            addText(html, htmlBytes, htmlToText(textOf(object, maxNoticeBytes), true));
        }
    }
};

} // namespace

// Lines are split on '\n' with a trailing '\r' dropped, and a whitespace-only line closes a block.
// A line starting with a space or tab, after a field, is appended to that field's value after one
// space. Other lines need a colon after at least one character, else they are ignored. For
// example, "Action: failed\n  late\n\nStatus: 5.1.1" gives two blocks, the first with the value
// "failed late".
std::vector<std::vector<Field>> fieldBlocks(std::string_view text, size_t maxBlocks) {
    std::vector<std::vector<Field>> blocks;
    std::vector<Field> block;
    size_t start = 0;
    // The `<=` lets an empty text pass once and yield no blocks. Reading stops as soon as
    // `maxBlocks` blocks are closed.
    while (start <= text.size() && blocks.size() < maxBlocks) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (trimmed(line).empty()) {
            if (!block.empty())
                blocks.push_back(std::move(block));
            block.clear();
        } else if ((line[0] == ' ' || line[0] == '\t') && !block.empty()) {
            std::string &value = block.back().value;
            value += ' ';
            value += trimmed(line);
        } else {
            size_t colon = line.find(':');
            if (colon != std::string_view::npos && colon > 0)
                block.push_back({std::string(trimmed(line.substr(0, colon))),
                                 std::string(trimmed(line.substr(colon + 1)))});
        }
        // Ends on a last line without a trailing newline, which would otherwise loop past the
        // text.
        if (end == text.size())
            break;
        start = end + 1;
    }
    // A last block not followed by a blank line is still kept, within the block limit.
    if (!block.empty() && blocks.size() < maxBlocks)
        blocks.push_back(std::move(block));
    return blocks;
}

// The first field of the name wins; later duplicates are never returned.
std::string fieldValue(const std::vector<Field> &block, std::string_view name) {
    for (const Field &field : block)
        if (equalsNoCase(field.name, name))
            return field.value;
    return {};
}

ReportParts readReportParts(GMimeMessage *message, bool withNotice) {
    Walk walk;
    walk.withNotice = withNotice;
    if (message)
        walk.visit(g_mime_message_get_mime_part(message), 0);
    // The HTML text replaces the notice only when no plain part produced any line, including when
    // the notice was not read at all.
    if (walk.parts.notice.empty())
        walk.parts.notice = std::move(walk.html);
    return std::move(walk.parts);
}

std::string messageHeader(GMimeMessage *message, const char *name) {
    if (!message)
        return {};
    const char *value = g_mime_object_get_header(GMIME_OBJECT(message), name);
    return value ? std::string(trimmed(value)) : std::string();
}

// Only the first From entry is read. A group entry yields its name with an empty address, and a
// missing name becomes an empty string.
std::pair<std::string, std::string> messageFrom(GMimeMessage *message) {
    if (!message)
        return {};
    InternetAddressList *from = g_mime_message_get_from(message);
    if (!from || internet_address_list_length(from) < 1)
        return {};
    InternetAddress *address = internet_address_list_get_address(from, 0);
    const char *name = internet_address_get_name(address);
    std::string mailbox;
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
        const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        mailbox = addr ? addr : "";
    }
    return {name ? name : "", mailbox};
}

} // namespace orv::incoming::bounce
