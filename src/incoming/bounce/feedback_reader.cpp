// Reading a feedback report: its type and the complaining recipient.
#include "incoming/bounce/feedback_reader.h"

#include "incoming/bounce/bounce_text.h"
#include "incoming/bounce/report_parts.h"

namespace orv::incoming::bounce {

// Takes the report's first field block for the type and the named addresses, and the first block
// of `returnedHeaders` for the To addresses; any later blocks are ignored.
Feedback readFeedback(std::string_view report, std::string_view returnedHeaders) {
    Feedback feedback;
    const auto blocks = fieldBlocks(report, 4);
    // With no field block at all, the default Feedback comes back: not a complaint, both address
    // lists empty.
    if (blocks.empty())
        return feedback;
    const auto &fields = blocks.front();
    std::string type = lowerAscii(trimmed(fieldValue(fields, "Feedback-Type")));
    // not-spam, virus and auth-failure reports are not a recipient's complaint about the list
    feedback.complaint = type.empty() || type == "abuse" || type == "fraud";
    AddressSet named;
    for (const Field &field : fields)
        if (equalsNoCase(field.name, "Original-Rcpt-To") || equalsNoCase(field.name, "Removal-Recipient"))
            for (auto &address : addressesIn(field.value))
                named.add(address);
    feedback.named = named.take();
    // Only the To fields of the returned header block fill `returnedTo`; Cc and other recipient
    // fields are not read here.
    const auto headers = fieldBlocks(returnedHeaders, 1);
    if (!headers.empty()) {
        AddressSet to;
        for (const Field &field : headers.front())
            if (equalsNoCase(field.name, "To"))
                for (auto &address : addressesIn(field.value))
                    to.add(address);
        feedback.returnedTo = to.take();
    }
    return feedback;
}

} // namespace orv::incoming::bounce
