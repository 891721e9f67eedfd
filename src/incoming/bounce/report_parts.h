// The parts of a parsed message that the bounce readers look at: the machine-readable report
// (delivery status or feedback report), the notice text a person would read, and the header block of
// the returned message. Returned messages are never entered, so a report quoted inside another
// report is not read as this message's own.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _GMimeMessage GMimeMessage;

namespace orv::incoming::bounce {

// One "Name: value" field of a header-like block; the value unfolded and trimmed.
struct Field {
    std::string name;
    std::string value;
};
// Header-like blocks (separated by blank lines) read from a text, at most `maxBlocks` of them.
std::vector<std::vector<Field>> fieldBlocks(std::string_view text, size_t maxBlocks);
// The value of the first field of that name in a block (letter case ignored), empty when none.
std::string fieldValue(const std::vector<Field> &block, std::string_view name);

struct ReportParts {
    std::string reportType;          // lower case, from the multipart/report; empty when none
    std::string deliveryStatus;      // the decoded message/delivery-status content, if any
    std::string feedbackReport;      // the decoded message/feedback-report content, if any
    std::string returnedHeaders;     // the returned message's header block (message or headers part)
    std::vector<std::string> notice; // the text a reader sees: plain parts, else HTML reduced to text
};

// Reads the parts; bounded in depth, part count and text size whatever the input. The notice text is
// read only when asked for: most messages are settled without it.
ReportParts readReportParts(GMimeMessage *message, bool withNotice);

// A header of the message itself (unfolded, not decoded), empty when absent.
std::string messageHeader(GMimeMessage *message, const char *name);
// The From header's display name and address of the message itself.
std::pair<std::string, std::string> messageFrom(GMimeMessage *message);

} // namespace orv::incoming::bounce
