// Deciding what a message reports: a delivery status notification, a feedback report, a mail
// system's failure notice read by its format, or, as the last resort, the plain collection filtered.
#include "incoming/bounce/bounce_reader.h"

#include "incoming/bounce/bounce_text.h"
#include "incoming/bounce/dsn_reader.h"
#include "incoming/bounce/fallback.h"
#include "incoming/bounce/feedback_reader.h"
#include "incoming/bounce/format_rules.h"
#include "incoming/bounce/mail_system.h"
#include "incoming/bounce/report_parts.h"
#include "incoming/bounce/ses_notification.h"

#include <gmime/gmime.h>

namespace orv::incoming {

using namespace bounce;

namespace {
BounceFinding finding(BounceKind kind, std::vector<std::string> recipients, std::string rule) {
    return BounceFinding{kind, std::move(recipients), std::move(rule)};
}

// The list's own addresses are never reported as failed or complaining, whatever a report says.
std::vector<std::string> withoutOwn(std::vector<std::string> addresses, const BounceContext &context) {
    AddressSet own;
    for (const auto &address : context.ownAddresses)
        if (!address.empty())
            own.add(address);
    std::erase_if(addresses, [&](const std::string &address) { return own.contains(address); });
    return addresses;
}

BounceFinding fromFeedback(const ReportParts &parts, const BounceContext &context) {
    Feedback feedback = readFeedback(parts.feedbackReport, parts.returnedHeaders);
    if (!feedback.complaint)
        return finding(BounceKind::None, {}, "feedback report");
    auto named = withoutOwn(std::move(feedback.named), context);
    if (!named.empty())
        return finding(BounceKind::Complaint, std::move(named), "feedback report (Original-Rcpt-To)");
    // Without a named recipient the returned message's To says who received it, if it names one
    auto to = withoutOwn(std::move(feedback.returnedTo), context);
    if (to.size() == 1)
        return finding(BounceKind::Complaint, std::move(to), "feedback report (returned message's To)");
    return finding(BounceKind::Complaint, {}, "feedback report (no recipient named)");
}

// The rule names the fields that gave the addresses, for the operator's explanation.
std::string dsnRule(const std::vector<std::string> &recipients, const DeliveryStatus &status) {
    AddressSet original;
    for (const auto &address : status.fromOriginal)
        original.add(address);
    bool byFinal = false, byOriginal = false;
    for (const auto &address : recipients)
        (original.contains(address) ? byOriginal : byFinal) = true;
    if (byFinal && byOriginal)
        return "DSN (Final-Recipient, Original-Recipient)";
    return byOriginal ? "DSN (Original-Recipient)" : "DSN (Final-Recipient)";
}

// An empty rule in the result: the report settled nothing and the other readers go on.
BounceFinding fromDeliveryStatus(const ReportParts &parts, const BounceContext &context) {
    DeliveryStatus status = readDeliveryStatus(parts.deliveryStatus);
    if (!status.failed.empty()) {
        auto failed = withoutOwn(std::move(status.failed), context);
        std::string rule = dsnRule(failed, status);
        return finding(BounceKind::Failed, std::move(failed), std::move(rule));
    }
    if (status.failedWithoutAddress > 0)
        return {}; // a failure whose recipient the report does not name: the notice's text may
    if (!status.delayed.empty() && status.otherActions == 0) {
        auto delayed = withoutOwn(std::move(status.delayed), context);
        std::string rule = dsnRule(delayed, status);
        return finding(BounceKind::Delayed, std::move(delayed), std::move(rule));
    }
    if (status.recipientBlocks > 0)
        return finding(BounceKind::None, {}, "DSN (nothing failed)");
    return {};
}

// Some systems write the report's fields into the notice's text instead of a report part.
BounceFinding fromStatusFieldsInText(const std::vector<std::string> &notice, const BounceContext &context) {
    size_t first = notice.size();
    for (size_t i = 0; i < notice.size() && first == notice.size(); ++i) {
        if (startsReturnedMessage(notice[i]))
            return {};
        const std::string_view line = trimmed(notice[i]);
        if (startsWithNoCase(line, "Final-Recipient:") || startsWithNoCase(line, "Original-Recipient:"))
            first = i;
    }
    if (first == notice.size())
        return {};
    std::string text;
    for (size_t i = first; i < notice.size() && !startsReturnedMessage(notice[i]); ++i) {
        text += trimmed(notice[i]);
        text += '\n';
    }
    DeliveryStatus status = readDeliveryStatus(text);
    if (status.failed.empty())
        return {};
    auto failed = withoutOwn(std::move(status.failed), context);
    if (failed.empty())
        return {};
    std::string rule = dsnRule(failed, status);
    rule.insert(3, " fields in the text");
    return finding(BounceKind::Failed, std::move(failed), std::move(rule));
}

std::string subjectOf(const BounceInput &input) {
    if (input.message) {
        const char *subject = g_mime_message_get_subject(input.message);
        return subject ? subject : "";
    }
    return input.lines.empty() ? std::string() : input.lines.front();
}
} // namespace

BounceFinding readBounce(const BounceInput &input, const BounceContext &context) {
    ReportParts parts = readReportParts(input.message, false);
    if (parts.reportType == "disposition-notification")
        return finding(BounceKind::None, {}, "read receipt");
    if (!parts.feedbackReport.empty() || parts.reportType == "feedback-report")
        return fromFeedback(parts, context);
    if (!parts.deliveryStatus.empty()) {
        BounceFinding report = fromDeliveryStatus(parts, context);
        if (!report.rule.empty())
            return report;
    }

    const std::string from = input.message ? messageFrom(input.message).second : input.sender;
    if (mayBeSesNotification(from)) {
        BounceFinding ses = readSesNotification(readReportParts(input.message, true).notice);
        if (!ses.rule.empty()) {
            ses.recipients = withoutOwn(std::move(ses.recipients), context);
            return ses;
        }
    }

    // A report whose failed recipient it does not name is a mail system's notice all the same.
    const bool unnamedFailure = !parts.deliveryStatus.empty();
    const bool mailSystem =
        unnamedFailure ||
        (input.fromMailSystem ? *input.fromMailSystem : isFromMailSystem(input.message, input.sender));
    if (!mailSystem && !input.phraseApplies)
        return {};
    const std::string subject = subjectOf(input);
    if (isAutomaticReply(input.message, subject, mailSystem))
        return finding(BounceKind::None, {}, "automatic reply");
    if (!mailSystem && isPersonalReply(input.message))
        return finding(BounceKind::None, {}, "reply");

    std::string failedHeader = bounce::messageHeader(input.message, "X-Failed-Recipients");
    if (!failedHeader.empty()) {
        AddressSet failed;
        for (auto &address : addressesIn(failedHeader))
            failed.add(address);
        auto recipients = withoutOwn(failed.take(), context);
        if (!recipients.empty())
            return finding(BounceKind::Failed, std::move(recipients), "X-Failed-Recipients");
    }

    if (input.message)
        parts.notice = readReportParts(input.message, true).notice;
    const std::vector<std::string> &notice = input.message ? parts.notice : input.lines;
    BounceFinding byFormat = readByFormatRules(notice, from);
    if (!byFormat.rule.empty()) {
        byFormat.recipients = withoutOwn(std::move(byFormat.recipients), context);
        if (byFormat.kind == BounceKind::None || !byFormat.recipients.empty())
            return byFormat;
    }

    if (parts.deliveryStatus.empty()) {
        BounceFinding inText = fromStatusFieldsInText(notice, context);
        if (!inText.rule.empty())
            return inText;
    }

    // Without a failure phrase, a mail system's notice needs failure wording in its subject or text. A
    // message the failure phrases recognise is a bounce without it, of the recipients the last
    // resort finds (perhaps none): the phrases' own rule still applies.
    if (!input.phraseApplies && !mentionsFailure(subject, notice))
        return {};
    auto recipients = fallbackRecipients(input, context, parts.returnedHeaders);
    if (!recipients.empty())
        return finding(BounceKind::Failed, std::move(recipients),
                       unnamedFailure ? "DSN (recipient named in the notice)" : "fallback");
    if (input.phraseApplies)
        return finding(BounceKind::Failed, {}, "phrase");
    return {};
}

} // namespace orv::incoming
