// The fallback: addresses of a notice that the list sent to and that the notice names in a failure
// context. When in doubt an address is left out: a missed bounce costs one more bounce later, a
// wrong one costs a subscriber.
#include "incoming/bounce/fallback.h"

#include "core/address.h"
#include "incoming/bounce/bounce_text.h"
#include "incoming/bounce/format_rules.h"
#include "incoming/bounce/mail_system.h"
#include "incoming/bounce/report_parts.h"

#include <gmime/gmime.h>

namespace orv::incoming::bounce {

namespace {
constexpr std::string_view senderFields[] = {"From",       "Reply-To",   "Sender",     "Return-Path",
                                             "Message-ID", "References", "In-Reply-To"};

constexpr std::string_view recipientFields[] = {"To", "Cc", "Delivered-To", "X-Original-To", "Envelope-To"};

// Other fields of a returned message's header block: lines with them are headers, not notice text.
constexpr std::string_view otherFields[] = {"Subject",      "Date",
                                            "Sent",         "Received",
                                            "Bcc",          "Mime-Version",
                                            "Content-Type", "Content-Transfer-Encoding",
                                            "List-Id",      "List-Unsubscribe",
                                            "Precedence",   "Resent-To",
                                            "Resent-From",  "Importance"};

// Fields that only a returned message's header block holds: two header lines in a row with one of
// them start the returned message in the notice's text.
// (Not the MIME fields: a part's own header in a body that was not parsed as MIME looks the same.)
constexpr std::string_view returnedBlockFields[] = {"Received", "Return-Path", "Message-ID"};

// Lower case. Words of a failure, as mail systems write them next to the recipient.
constexpr std::string_view failureWords[] = {"undeliverable",
                                             "undelivered",
                                             "not delivered",
                                             "could not be delivered",
                                             "couldn't be delivered",
                                             "cannot be delivered",
                                             "can't be delivered",
                                             "could not deliver",
                                             "unable to deliver",
                                             "delivery failed",
                                             "delivery failure",
                                             "delivery to the following",
                                             "failed permanently",
                                             "permanent error",
                                             "permanent failure",
                                             "fatal error",
                                             "user unknown",
                                             "unknown user",
                                             "no such user",
                                             "no such mailbox",
                                             "unknown recipient",
                                             "recipient unknown",
                                             "invalid recipient",
                                             "recipient rejected",
                                             "address rejected",
                                             "mailbox unavailable",
                                             "mailbox not found",
                                             "mailbox full",
                                             "mailbox is full",
                                             "over quota",
                                             "quota exceeded",
                                             "mailbox disabled",
                                             "account disabled",
                                             "account is disabled",
                                             "does not exist",
                                             "doesn't exist",
                                             "not found",
                                             "no longer",
                                             "unrouteable",
                                             "unroutable",
                                             "relay access denied",
                                             "relaying denied",
                                             "rejected",
                                             "refused",
                                             "blocked",
                                             "bounced",
                                             "failed",
                                             "failure",
                                             "did not reach",
                                             "could not be reached",
                                             "cannot be reached",
                                             "host unknown",
                                             "unknown host",
                                             "not accepted",
                                             "inactive",
                                             "suspended",
                                             "not listed in"};

// Lower case. Words anywhere before an address that make it someone to write to or the sender.
constexpr std::string_view notRecipientWords[] = {"contact",
                                                  "reply to",
                                                  "write to",
                                                  "ask ",
                                                  "helpdesk",
                                                  "help desk",
                                                  "support",
                                                  "administrator",
                                                  "questions",
                                                  "for assistance",
                                                  "for more information",
                                                  "complain",
                                                  "report this",
                                                  "forward",
                                                  "notify",
                                                  "sender",
                                                  "originator",
                                                  "on behalf of"};
// Lower case. The word right before an address that makes it the sender.
constexpr std::string_view senderWords[] = {"from", "by", "mail from"};

bool oneOf(std::string_view name, const std::string_view *fields, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (equalsNoCase(name, fields[i]))
            return true;
    return false;
}
template <size_t N> bool oneOf(std::string_view name, const std::string_view (&fields)[N]) {
    return oneOf(name, fields, N);
}

// The field name of a header line as quoted in a notice ("> To: ...", "   Cc: ..."), else empty.
std::string_view quotedFieldName(std::string_view line) {
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t' || line[start] == '>'))
        ++start;
    std::string_view rest = line.substr(start);
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 25)
        return {};
    std::string_view name = rest.substr(0, colon);
    for (char c : name)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '-'))
            return {};
    return name;
}

// A header line of a returned or quoted message.
bool isHeaderName(std::string_view name) {
    return !name.empty() && (oneOf(name, senderFields) || oneOf(name, recipientFields) ||
                             oneOf(name, otherFields) || startsWithNoCase(name, "X-"));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "550", "554-", "5.1.1", "4.2.2" standing on their own in the line.
bool hasReplyCode(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0 && (isDigit(line[i - 1]) || line[i - 1] == '.'))
            continue;
        const char c = line[i];
        if (c == '5' && i + 2 < line.size() && isDigit(line[i + 1]) && isDigit(line[i + 2]) &&
            (i + 3 == line.size() || line[i + 3] == ' ' || line[i + 3] == '-' || line[i + 3] == ')'))
            return true;
        if ((c == '4' || c == '5') && i + 4 < line.size() && line[i + 1] == '.' && isDigit(line[i + 2])) {
            size_t j = i + 2;
            while (j < line.size() && isDigit(line[j]))
                ++j;
            if (j < line.size() && line[j] == '.' && j + 1 < line.size() && isDigit(line[j + 1])) {
                ++j;
                while (j < line.size() && isDigit(line[j]))
                    ++j;
                if (j == line.size() ||
                    !(isDigit(line[j]) || line[j] == '.' || isalpha(static_cast<unsigned char>(line[j]))))
                    return true;
            }
        }
    }
    return false;
}

bool isSenderField(std::string_view name) {
    return oneOf(name, senderFields);
}

// The text before `address` in the line marks it as a person to write to or the sender.
bool namedAsNonRecipient(const std::string &lowered, const std::string &address) {
    size_t at = lowered.find(lowerAscii(address));
    if (at == std::string::npos)
        return false;
    std::string_view before = std::string_view(lowered).substr(0, at);
    for (std::string_view word : notRecipientWords)
        if (before.find(word) != std::string_view::npos)
            return true;
    while (!before.empty() && (before.back() == ' ' || before.back() == '<' || before.back() == ':' ||
                               before.back() == '"' || before.back() == '\t'))
        before.remove_suffix(1);
    for (std::string_view word : senderWords)
        if (before.ends_with(word) &&
            (before.size() == word.size() ||
             !isalpha(static_cast<unsigned char>(before[before.size() - word.size() - 1]))))
            return true;
    return false;
}

struct LineFacts {
    bool notice = false;  // text of the notice itself (not a header line, not quoted or returned)
    bool failure = false; // with failure wording or a code
    std::string alone;    // the address, when the line is one address and nothing else
};
} // namespace

bool isSenderHeaderLine(std::string_view line) {
    std::string_view name = quotedFieldName(line);
    return !name.empty() && isSenderField(name);
}

bool hasFailureSignal(std::string_view line) {
    if (hasReplyCode(line))
        return true;
    const std::string lowered = lowerAscii(line);
    for (std::string_view word : failureWords)
        if (lowered.find(word) != std::string::npos)
            return true;
    return false;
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

    const std::vector<std::string> &lines = input.lines;
    std::vector<LineFacts> facts(lines.size());
    AddressSet senderSide, addressedTo;
    bool continuing = false, returned = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        const std::string_view name = quotedFieldName(line);
        const bool header = isHeaderName(name);
        const bool continuation = continuing && !line.empty() && (line[0] == ' ' || line[0] == '\t');
        const bool senderLine = continuation || (header && isSenderField(name));
        continuing = senderLine || (continuing && continuation);
        // A returned header block starts at the line's start; the notice quotes fields indented.
        const bool atStart = !line.empty() && line[0] != ' ' && line[0] != '\t' && line[0] != '>';
        if (!returned && (startsReturnedMessage(line) ||
                          (atStart && header && oneOf(name, returnedBlockFields) && i + 1 < lines.size() &&
                           isHeaderName(quotedFieldName(lines[i + 1])))))
            returned = true;
        const std::string_view text = trimmed(line);
        facts[i].notice = !returned && !header && !continuation && !text.starts_with(">");
        facts[i].failure = facts[i].notice && hasFailureSignal(line);
        if (line.find('@') == std::string::npos)
            continue;
        facts[i].alone = bareAddress(text.ends_with(":") ? text.substr(0, text.size() - 1) : text);
        std::vector<std::string> standalone, glued;
        addressesByForm(line, standalone, glued);
        for (auto &address : standalone) {
            if (senderLine)
                senderSide.add(address);
            else if (header && oneOf(name, recipientFields))
                addressedTo.add(address);
        }
        for (auto &address : glued)
            senderSide.add(address); // never a recipient of its own
    }
    const auto headerBlocks = fieldBlocks(returnedHeaders, 1);
    if (!headerBlocks.empty())
        for (const Field &field : headerBlocks.front()) {
            if (isSenderField(field.name))
                for (auto &address : addressesIn(field.value))
                    senderSide.add(address);
            if (oneOf(field.name, recipientFields))
                for (auto &address : addressesIn(field.value))
                    addressedTo.add(address);
        }

    AddressSet collected;
    for (const auto &address : input.collected)
        collected.add(address);
    // The neighbouring line of the notice's text (blank lines skipped) is a failure naming nobody else:
    // a heading above a list of recipients, or the reason below one.
    // Line 0 is the subject: it stands beside no line of the text.
    auto neighbourFails = [&](size_t i, int step) {
        for (size_t j = i + step; j > 0 && j < lines.size(); j += step) {
            if (trimmed(lines[j]).empty())
                continue;
            if (!facts[j].notice || !facts[j].failure)
                return false;
            for (const auto &other : addressesIn(lines[j]))
                if (!equalsNoCase(other, facts[i].alone))
                    return false;
            return true;
        }
        return false;
    };

    AddressSet kept;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!facts[i].notice || lines[i].find('@') == std::string::npos)
            continue;
        const bool inContext =
            facts[i].failure ||
            (!facts[i].alone.empty() && ((i > 0 && neighbourFails(i, -1)) || neighbourFails(i, 1)));
        if (!inContext)
            continue;
        const std::string lowered = lowerAscii(lines[i]);
        std::vector<std::string> standalone, glued;
        addressesByForm(lines[i], standalone, glued);
        for (const auto &address : standalone) {
            if (excluded.contains(address) || isMailSystemAddress(address) || kept.contains(address))
                continue;
            if (senderSide.contains(address) && !addressedTo.contains(address))
                continue;
            if (!collected.contains(address) && core::CheckAddress(address).valid)
                continue; // left out of the collection by the exception list (or too long)
            if (namedAsNonRecipient(lowered, address))
                continue;
            const bool sentTo =
                addressedTo.contains(address) || (context.isListEntry && context.isListEntry(address));
            if (sentTo)
                kept.add(address);
        }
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
