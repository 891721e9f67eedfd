// Reading the per-recipient groups of a delivery status notification.
#include "incoming/bounce/dsn_reader.h"

#include "incoming/bounce/bounce_text.h"
#include "incoming/bounce/report_parts.h"

namespace orv::incoming::bounce {

namespace {
// Large enough for any real report (one group per recipient), small enough to bound the work.
constexpr size_t maxGroups = 200000;

// "rfc822; user@example.org" (the type is optional in careless reports); the address, or empty.
std::string recipientAddress(const std::string &value) {
    if (value.empty())
        return {};
    size_t semicolon = value.find(';');
    std::string_view address = semicolon == std::string::npos ? std::string_view(value)
                                                              : std::string_view(value).substr(semicolon + 1);
    return firstAddressIn(address);
}

std::string action(const std::vector<Field> &group) {
    std::string value = lowerAscii(trimmed(fieldValue(group, "Action")));
    size_t end = value.find_first_of(" \t(;");
    if (end != std::string::npos)
        value.resize(end);
    if (!value.empty())
        return value;
    std::string status(trimmed(fieldValue(group, "Status")));
    if (status.empty())
        return {};
    switch (status[0]) {
    case '5':
        return "failed";
    case '4':
        return "delayed";
    case '2':
        return "delivered";
    default:
        return {};
    }
}
// Careless reports run several recipients together without the blank line between them: a second
// Original-Recipient or a second Final-Recipient starts a new group (either may come first).
std::vector<std::vector<Field>> recipientGroups(std::string_view content) {
    std::vector<std::vector<Field>> groups;
    for (auto &block : fieldBlocks(content, maxGroups)) {
        std::vector<Field> group;
        bool hasOriginal = false, hasFinal = false;
        for (auto &field : block) {
            const bool original = equalsNoCase(field.name, "Original-Recipient");
            const bool final = equalsNoCase(field.name, "Final-Recipient");
            if ((original && hasOriginal) || (final && hasFinal)) {
                groups.push_back(std::move(group));
                group.clear();
                hasOriginal = hasFinal = false;
            }
            hasOriginal = hasOriginal || original;
            hasFinal = hasFinal || final;
            group.push_back(std::move(field));
        }
        if (!group.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}
} // namespace

DeliveryStatus readDeliveryStatus(std::string_view content) {
    DeliveryStatus report;
    AddressSet failed, delayed;
    for (const auto &group : recipientGroups(content)) {
        std::string finalRecipient = fieldValue(group, "Final-Recipient");
        std::string originalRecipient = fieldValue(group, "Original-Recipient");
        if (finalRecipient.empty() && originalRecipient.empty())
            continue; // the per-message group (Reporting-MTA, Arrival-Date, ...)
        ++report.recipientBlocks;
        std::string address = recipientAddress(finalRecipient);
        const bool final = !address.empty();
        if (!final)
            address = recipientAddress(originalRecipient);
        const std::string what = action(group);
        if (what == "failed") {
            if (address.empty()) {
                ++report.failedWithoutAddress;
            } else {
                failed.add(address);
                if (!final)
                    report.fromOriginal.push_back(address);
            }
        } else if (what == "delayed") {
            if (!address.empty()) {
                delayed.add(address);
                if (!final)
                    report.fromOriginal.push_back(address);
            }
        } else if (what == "delivered" || what == "relayed" || what == "expanded") {
            ++report.otherActions;
        }
    }
    report.failed = failed.take();
    report.delayed = delayed.take();
    return report;
}

} // namespace orv::incoming::bounce
