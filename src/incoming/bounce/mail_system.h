// Who sent the message: a mail system (the sender of failure notices) or a person's automatic reply.
#pragma once

#include <string>
#include <string_view>
#include <vector>

typedef struct _GMimeMessage GMimeMessage;

namespace orv::incoming::bounce {

// An address a mail system sends from (MAILER-DAEMON, postmaster, ...), never a list member's.
bool isMailSystemAddress(std::string_view address);

// Empty Return-Path, a mail-system sender address, or a mail-system display name ("Mail Delivery
// System", "Mail Delivery Subsystem", ...).
bool isFromMailSystem(GMimeMessage *message, const std::string &sender);

// A notice of the mail system itself (from a mail system, or a delivery or feedback report): mail
// systems mark these auto-replied too, and they must not be taken for a person's automatic reply.
bool isDeliveryNotice(GMimeMessage *message, const std::string &sender);
// The same for a caller that knows isFromMailSystem already.
bool isDeliveryNotice(GMimeMessage *message, bool fromMailSystem);

// An automatic reply: an "Auto:"-style subject, or (for a sender that is not a mail system, since
// mail systems mark their notices auto-replied too) Auto-Submitted: auto-replied or X-Autoreply.
bool isAutomaticReply(GMimeMessage *message, std::string_view subject, bool fromMailSystem);

// A person's reply in a thread ("Re:" subject and In-Reply-To or References): someone talking about
// a failure, not a mail system reporting one.
bool isPersonalReply(GMimeMessage *message);

// Wording of a failure notice, for a mail-system message that matched no failure phrase.
bool mentionsFailure(std::string_view subject, const std::vector<std::string> &notice);

} // namespace orv::incoming::bounce
