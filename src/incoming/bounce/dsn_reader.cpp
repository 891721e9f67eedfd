// Reading the per-recipient groups of a delivery status notification.
#include "incoming/bounce/dsn_reader.h"

#include "core/text.h"
#include "incoming/bounce/bounce_text.h"
#include "incoming/bounce/report_parts.h"

#include <cstdint>
#include <cstdlib>

namespace orv::incoming::bounce {

namespace {
// Large enough for any real report (one group per recipient), small enough to bound the work.
constexpr size_t maxGroups = 200000;

// "\x{F6}" in a utf-8 address (RFC 6533) as the UTF-8 bytes of that code point.
std::string unescapedUtf8(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t brace =
            text.substr(i, 3) == "\\x{" ? text.substr(i, 11).find('}') : std::string_view::npos;
        const size_t close = brace == std::string_view::npos ? brace : i + brace;
        if (close == std::string_view::npos || close - i > 10) {
            out += text[i];
            continue;
        }
        unsigned long code =
            std::strtoul(std::string(text.substr(i + 3, close - i - 3)).c_str(), nullptr, 16);
        if (code == 0 || code > 0x10FFFF) {
            out += text[i];
            continue;
        }
        core::appendUtf8(out, static_cast<std::uint32_t>(code));
        i = close;
    }
    return out;
}

// "rfc822; user@example.org" (the type is optional in careless reports, and other types name an
// Internet address too: "smtp;", "unknown;", "utf-8;" with its escapes); the address, or empty.
// A type without an Internet address (x400, a local name without a domain) gives nothing.
std::string recipientAddress(const std::string &value) {
    if (value.empty())
        return {};
    size_t semicolon = value.find(';');
    std::string_view address = semicolon == std::string::npos ? std::string_view(value)
                                                              : std::string_view(value).substr(semicolon + 1);
    const std::string type =
        semicolon == std::string::npos ? std::string() : lowerAscii(trimmed(value.substr(0, semicolon)));
    if (type == "x400" || type == "x-x400")
        return {};
    std::string found = firstAddressIn(address);
    if (found.empty() || (type == "utf-8" && address.find("\\x{") != std::string_view::npos))
        found = firstUtf8Address(unescapedUtf8(address)); // an internationalised address (RFC 6531)
    return found;
}

std::string action(const std::vector<Field> &group) {
    std::string value = lowerAscii(trimmed(fieldValue(group, "Action")));
    size_t end = value.find_first_of(" \t(;");
    if (end != std::string::npos)
        value.resize(end);
    // Some systems write "failure" or "error" for a failed delivery.
    if (value == "failure" || value == "error")
        return "failed";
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
