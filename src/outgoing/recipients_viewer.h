// The recipients viewer of a send list (the running sending's or a schedule item's): its rows, and
// "Save Unsent List to File..." writing the recipients not yet sent.
#pragma once

#include "core/operator.h"

#include <string>
#include <vector>

struct sqlite3;

namespace orv::core {
class Logs;
}

namespace orv::outgoing {

// The rows of the send list open as "sendlist" on db, in sending order, each with its state (sent,
// refused, deferred, not sent) and the server's reply.
std::vector<core::RecipientRow> sendListRows(sqlite3 *db);
// The rows of a send-list file, read without opening it as a sending's list (empty when it cannot
// be read; the reason in the debug log).
std::vector<core::RecipientRow> sendListFileRows(const std::string &file, core::Logs *logs);

// The state as the viewer names it: "Sent", "Refused", "Deferred", "Not Sent".
std::string stateName(core::RecipientState state);

// One line per recipient not yet sent: "Name <address>", the bare address without a name, an empty
// line for an empty address. A failure shows "An error was encountered exporting your list: " + the
// error and returns false.
bool SaveUnsentList(core::Operator &op, const std::vector<core::RecipientRow> &rows, const std::string &file);

// The viewer on rows; the unsent list saved when the operator asked for it.
void ShowRecipients(core::Operator &op, const std::vector<core::RecipientRow> &rows);
// The viewer over the send list open as "sendlist" on db: recipients deleted and inserted there, the
// unsent list saved as the list then stands.
void ShowRecipients(core::Operator &op, sqlite3 *db);

// Takes a recipient out of the send list (with what was noted on its delivery); false when no
// recipient has that address.
bool removeSendListRecipient(sqlite3 *db, const std::string &email);
// Adds a recipient not yet sent (the sending still to come reaches it); false, with the reason told,
// when the address is not valid or already in the list.
bool insertSendListRecipient(core::Operator &op, sqlite3 *db, const std::string &email,
                             const std::string &name);

} // namespace orv::outgoing
