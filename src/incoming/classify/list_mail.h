// Mail sent to many by a mailing list or its manager: never a request of its sender.
#pragma once

#include "incoming/reader/message_reader.h"

namespace orv::incoming {

// List headers (RFC 2369 List-Unsubscribe, List-Post and the others, RFC 2919 List-Id, and the
// older Mailing-List / X-Mailing-List), Precedence: bulk or list, or a list manager's address as
// the sender or the Return-Path (listserv@, owner-NAME@, NAME-bounces@, NAME-request@ ...).
bool isListMail(const ListMessage &m);

} // namespace orv::incoming
