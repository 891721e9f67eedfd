// The fallback collection and the filter that keeps senders, the list itself and mail systems out.
#include "incoming/bounce/fallback.h"

#include "incoming/bounce/bounce_text.h"
#include "incoming/bounce/mail_system.h"
#include "incoming/bounce/report_parts.h"

#include <gmime/gmime.h>

namespace orv::incoming::bounce {

namespace {
constexpr std::string_view senderFields[] = {"From",       "Reply-To",   "Sender",     "Return-Path",
                                             "Message-ID", "References", "In-Reply-To"};

constexpr std::string_view recipientFields[] = {"To", "Cc", "Delivered-To", "X-Original-To", "Envelope-To"};

bool isRecipientField(std::string_view name) {
    for (std::string_view field : recipientFields)
        if (equalsNoCase(name, field))
            return true;
    return false;
}

// The field name of a header line as quoted in a notice ("> To: ...", "   Cc: ..."), else empty.
std::string_view quotedFieldName(std::string_view line) {
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t' || line[start] == '>'))
        ++start;
    std::string_view rest = line.substr(start);
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 13)
        return {};
    return rest.substr(0, colon);
}

bool isSenderField(std::string_view name) {
    for (std::string_view field : senderFields)
        if (equalsNoCase(name, field))
            return true;
    return false;
}
} // namespace

bool isSenderHeaderLine(std::string_view line) {
    std::string_view name = quotedFieldName(line);
    return !name.empty() && isSenderField(name);
}

std::vector<std::string> fallbackRecipients(const BounceInput &input, const BounceContext &context,
                                            const std::string &returnedHeaders) {
    AddressSet excluded;
    for (const auto &own : context.ownAddresses)
        if (!own.empty())
            excluded.add(own);
    if (!input.sender.empty())
        excluded.add(input.sender);
    if (input.message) {
        auto from = messageFrom(input.message);
        if (!from.second.empty())
            excluded.add(from.second);
    }

    // Addresses on the returned message's sender and thread lines, those anywhere else, and those
    // the returned message was addressed to.
    AddressSet senderSide, elsewhere, addressedTo;
    bool continuing = false;
    for (const auto &line : input.lines) {
        const bool continuation = continuing && !line.empty() && (line[0] == ' ' || line[0] == '\t');
        const bool senderLine = continuation || isSenderHeaderLine(line);
        continuing = senderLine;
        if (line.find('@') == std::string::npos)
            continue;
        const bool recipientLine = !senderLine && isRecipientField(quotedFieldName(line));
        std::vector<std::string> standalone, glued;
        addressesByForm(line, standalone, glued);
        for (auto &address : standalone) {
            (senderLine ? senderSide : elsewhere).add(address);
            if (recipientLine)
                addressedTo.add(address);
        }
        for (auto &address : glued)
            senderSide.add(address); // never a recipient of its own: left out unless named elsewhere
    }
    const auto headerBlocks = fieldBlocks(returnedHeaders, 1);
    if (!headerBlocks.empty())
        for (const Field &field : headerBlocks.front()) {
            if (isSenderField(field.name))
                for (auto &address : addressesIn(field.value))
                    senderSide.add(address);
            if (isRecipientField(field.name))
                for (auto &address : addressesIn(field.value))
                    addressedTo.add(address);
        }

    AddressSet kept;
    for (const auto &address : input.collected) {
        if (excluded.contains(address) || isMailSystemAddress(address))
            continue;
        if (senderSide.contains(address) && !elsewhere.contains(address))
            continue;
        kept.add(address);
    }
    // A failed recipient was a recipient of the returned message: when the returned headers name some
    // of the addresses kept, the others (a helpdesk, a colleague named in the text) are left out.
    std::vector<std::string> addressed;
    for (const auto &address : kept.list())
        if (addressedTo.contains(address))
            addressed.push_back(address);
    return addressed.empty() ? kept.take() : addressed;
}

} // namespace orv::incoming::bounce
