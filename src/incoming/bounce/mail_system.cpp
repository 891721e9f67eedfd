// Telling mail-system notices and automatic replies apart by their senders and headers.
#include "incoming/bounce/mail_system.h"

#include "incoming/bounce/bounce_text.h"
#include "incoming/bounce/report_parts.h"

#include <gmime/gmime.h>

namespace orv::incoming::bounce {

namespace {
// Compared whole against the lowercased local part with any "+tag" removed, so
// "Postmaster+bounces@host" matches "postmaster" while "postmaster-team" does not.
constexpr std::string_view systemLocalParts[] = {"mailer-daemon", "mailer_daemon", "mailerdaemon",
                                                 "mail-daemon",   "maildaemon",    "postmaster",
                                                 "double-bounce"};
// Matched as substrings of the display name with letter case ignored, so "Mail Delivery Subsystem"
// is caught by "mail delivery" even without its own entry.
constexpr std::string_view systemNames[] = {"mail delivery system",
                                            "mail delivery subsystem",
                                            "mail delivery service",
                                            "mail administrator",
                                            "mailer-daemon",
                                            "mail delivery",
                                            "postmaster",
                                            "mail system",
                                            "delivery notification",
                                            "microsoft outlook",
                                            "microsoft exchange",
                                            "internet mail delivery",
                                            "mail router"};
// Each must open the trimmed subject; the same words later in the subject do not count.
constexpr std::string_view autoReplySubjects[] = {
    "auto:",         "automatic reply",   "autoreply",           "auto reply",
    "auto-reply",    "auto response",     "autoresponse",        "auto-response",
    "out of office", "abwesenheitsnotiz", "réponse automatique", "risposta automatica"};
// Strong wording only: mail systems also send digests and notices that merely mention rejections.
constexpr std::string_view failureWords[] = {
    "undeliverable",         "undelivered",       "not delivered",        "could not be delivered",
    "couldn't be delivered", "delivery failed",   "delivery failure",     "delivery has failed",
    "failure notice",        "returned mail",     "returned to sender",   "failed permanently",
    "permanent error",       "user unknown",      "unknown user",         "no such user",
    "mailbox unavailable",   "address not found", "message not delivered"};
} // namespace

// Without an '@', find gives npos and substr keeps the whole string, so a bare "MAILER-DAEMON" is
// tested as it stands; an empty address matches nothing.
bool isMailSystemAddress(std::string_view address) {
    size_t at = address.find('@');
    std::string local = lowerAscii(address.substr(0, at));
    size_t plus = local.find('+');
    if (plus != std::string::npos)
        local.resize(plus);
    for (std::string_view part : systemLocalParts)
        if (local == part)
            return true;
    return false;
}

// Tries the envelope sender first, then an empty Return-Path, then the From address, then the From
// display name; the first hit decides, and a null message leaves only the sender test.
bool isFromMailSystem(GMimeMessage *message, const std::string &sender) {
    if (!sender.empty() && isMailSystemAddress(sender))
        return true;
    if (!message)
        return false;
    std::string returnPath = messageHeader(message, "Return-Path");
    // The trimmed value must be exactly "<>"; a Return-Path naming any address fails this test.
    if (!returnPath.empty() && trimmed(returnPath) == "<>")
        return true;
    auto [name, address] = messageFrom(message);
    if (!address.empty() && isMailSystemAddress(address))
        return true;
    // A display name such as "Postmaster Team" passes here even when its address is an ordinary
    // one.
    for (std::string_view systemName : systemNames)
        if (containsNoCase(name, systemName))
            return true;
    return false;
}

bool isDeliveryNotice(GMimeMessage *message, const std::string &sender) {
    return isDeliveryNotice(message, isFromMailSystem(message, sender));
}

// Besides a mail-system sender, only the top-level body is examined: it must be multipart/report
// with report-type delivery-status or feedback-report, so a report nested deeper does not qualify.
bool isDeliveryNotice(GMimeMessage *message, bool fromMailSystem) {
    if (fromMailSystem)
        return true;
    if (!message)
        return false;
    GMimeObject *body = g_mime_message_get_mime_part(message);
    GMimeContentType *type = body ? g_mime_object_get_content_type(body) : nullptr;
    if (!type || !g_mime_content_type_is_type(type, "multipart", "report"))
        return false;
    const char *reportType = g_mime_content_type_get_parameter(type, "report-type");
    return reportType && (equalsNoCase(trimmed(reportType), "delivery-status") ||
                          equalsNoCase(trimmed(reportType), "feedback-report"));
}

// The subject prefixes apply to every sender, a mail system included; the headers below are read
// only for other senders with a message.
bool isAutomaticReply(GMimeMessage *message, std::string_view subject, bool fromMailSystem) {
    subject = trimmed(subject);
    for (std::string_view start : autoReplySubjects)
        if (startsWithNoCase(subject, start))
            return true;
    if (fromMailSystem || !message)
        return false;
    if (containsNoCase(messageHeader(message, "Auto-Submitted"), "auto-replied"))
        return true;
    // Any non-empty value of either header counts, whatever it says.
    return !messageHeader(message, "X-Autoreply").empty() || !messageHeader(message, "X-Autorespond").empty();
}

// Both conditions are needed: a "Re:" subject without In-Reply-To or References, or threading
// headers without "Re:", give false.
bool isPersonalReply(GMimeMessage *message) {
    if (!message)
        return false;
    const std::string subject = messageHeader(message, "Subject");
    if (!startsWithNoCase(trimmed(subject), "re:"))
        return false;
    return !messageHeader(message, "In-Reply-To").empty() || !messageHeader(message, "References").empty();
}

bool mentionsFailure(std::string_view subject, const std::vector<std::string> &notice) {
    auto mentions = [](std::string_view text) {
        for (std::string_view word : failureWords)
            if (containsNoCase(text, word))
                return true;
        return false;
    };
    if (mentions(subject))
        return true;
    // Only the first 60 notice lines are scanned, after the subject; wording further down is never
    // seen.
    size_t looked = 0;
    for (const auto &line : notice) {
        if (++looked > 60)
            break;
        if (mentions(line))
            return true;
    }
    return false;
}

} // namespace orv::incoming::bounce
