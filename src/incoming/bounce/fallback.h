// The last resort: the plain rule's collection of every address in the message, less the addresses
// that cannot be a failed recipient.
#pragma once

#include "incoming/bounce/bounce_reader.h"

#include <string>
#include <vector>

namespace orv::incoming::bounce {

// input.collected, each address once, without the list's own addresses, the bounce's sender and
// From, mail-system addresses, tails of VERP return addresses, and addresses that occur only in the
// From, Reply-To, Sender,
// Return-Path, Message-ID, References or In-Reply-To lines of the returned message (as quoted in the
// text, or in its returned header block). When some of the addresses left were recipients of the
// returned message (its To, Cc, Delivered-To, X-Original-To or Envelope-To), only those are kept.
std::vector<std::string> fallbackRecipients(const BounceInput &input, const BounceContext &context,
                                            const std::string &returnedHeaders);

// True for a header line whose addresses name the returned message's sender or its thread, not a
// recipient: "From:", "Reply-To:", ... (quoted with "> " or indented too).
bool isSenderHeaderLine(std::string_view line);

} // namespace orv::incoming::bounce
