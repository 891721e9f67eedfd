// The last resort, for a failure notice no rule could read: the addresses of the notice that stand
// where a failed recipient stands, and nowhere else.
#pragma once

#include "incoming/bounce/bounce_reader.h"

#include <string>
#include <vector>

namespace orv::incoming::bounce {

// The failed recipients of the notice by these tests, each address once, in order of finding. An
// address is kept only when
// - the list sent to it: an entry of the list (context.isListEntry), or a recipient of the returned
//   message (its To, Cc, Delivered-To, X-Original-To or Envelope-To, as returned or quoted);
// - the notice's own text names it in a failure context: on a line with failure wording or an SMTP
//   reply code 5xx or enhanced status 4.x.x/5.x.x, or alone on its line next to such a line; not
//   after "contact", "reply to", "from", ... (explanations, senders), not in a header line, a quoted
//   line ("> ") or the returned message;
// - it is not a sender: not the notice's sender or From, not on the returned message's From,
//   Reply-To, Sender, Return-Path, Message-ID, References or In-Reply-To lines (unless it was also
//   a recipient), not the tail of a VERP return address, not a mail-system address, not the list's
//   own;
// - it is in input.collected (the classifier's collection leaves out the exception list), unless
//   only this reader can read it (a quoted or encoded local part).
// When some of those kept were recipients of the returned message, only those are kept.
std::vector<std::string> fallbackRecipients(const BounceInput &input, const BounceContext &context,
                                            const std::string &returnedHeaders);

// True for a header line whose addresses name the returned message's sender or its thread, not a
// recipient: "From:", "Reply-To:", ... (quoted with "> " or indented too).
bool isSenderHeaderLine(std::string_view line);

// Failure wording, an SMTP reply code 5xx or an enhanced status code 4.x.x or 5.x.x in the line.
bool hasFailureSignal(std::string_view line);

} // namespace orv::incoming::bounce
