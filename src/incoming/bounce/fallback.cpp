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

bool isSenderField(std::string_view name) {
    for (std::string_view field : senderFields)
        if (equalsNoCase(name, field))
            return true;
    return false;
}
} // namespace

bool isSenderHeaderLine(std::string_view line) {
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t' || line[start] == '>'))
        ++start;
    std::string_view rest = line.substr(start);
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 12)
        return false;
    return isSenderField(rest.substr(0, colon));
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

    // Addresses on the returned message's sender and thread lines, and those anywhere else.
    AddressSet senderSide, elsewhere;
    bool continuing = false;
    for (const auto &line : input.lines) {
        const bool continuation = continuing && !line.empty() && (line[0] == ' ' || line[0] == '\t');
        const bool senderLine = continuation || isSenderHeaderLine(line);
        continuing = senderLine;
        if (line.find('@') == std::string::npos)
            continue;
        for (auto &address : addressesIn(line))
            (senderLine ? senderSide : elsewhere).add(address);
    }
    const auto headerBlocks = fieldBlocks(returnedHeaders, 1);
    if (!headerBlocks.empty())
        for (const Field &field : headerBlocks.front())
            if (isSenderField(field.name))
                for (auto &address : addressesIn(field.value))
                    senderSide.add(address);

    AddressSet kept;
    for (const auto &address : input.collected) {
        if (excluded.contains(address) || isMailSystemAddress(address))
            continue;
        if (senderSide.contains(address) && !elsewhere.contains(address))
            continue;
        kept.add(address);
    }
    return kept.take();
}

} // namespace orv::incoming::bounce
