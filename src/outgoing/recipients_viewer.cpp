// Reading send-list rows for the viewer and writing the unsent ones to a text file.
#include "outgoing/recipients_viewer.h"

#include "core/address.h"
#include "core/logs.h"
#include "listdb/database.h"
#include "listdb/sql.h"
#include "outgoing/delivery.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace orv::outgoing {

std::vector<core::RecipientRow> sendListRows(sqlite3 *db) {
    return deliveryRows(db);
}

// Opens the file on a connection of its own and reads its rows from that connection's "main"
// schema rather than from an attached "sendlist". Any exception becomes an empty result. The
// reason is logged only when logs is not null.
std::vector<core::RecipientRow> sendListFileRows(const std::string &file, core::Logs *logs) {
    try {
        listdb::Connection db(file, false, true);
        return deliveryRows(db, "main");
    } catch (const std::exception &e) {
        if (logs)
            logs->debug("sendListFileRows", file + " not read: " + e.what());
        return {};
    }
}

// NotSent breaks out to the shared return below, so it and any value the switch does not list are
// all named "Not Sent".
std::string stateName(core::RecipientState state) {
    switch (state) {
    case core::RecipientState::Sent:
        return "Sent";
    case core::RecipientState::Refused:
        return "Refused";
    case core::RecipientState::Deferred:
        return "Deferred";
    case core::RecipientState::NotSent:
        break;
    }
    return "Not Sent";
}

bool SaveUnsentList(core::Operator &op, const std::vector<core::RecipientRow> &rows,
                    const std::string &file) {
    std::error_code ec;
    // Removing with an error_code makes a file that does not exist no error; the stream then
    // creates the file anew.
    std::filesystem::remove(file, ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto &r : rows) {
        // Sent rows are skipped. Once the stream has failed, the remaining rows are skipped too,
        // and the failure is reported after close.
        if (r.sent || !out)
            continue;
        if (r.email.empty())
            out << "\n";
        else if (r.name.empty())
            out << r.email << "\n";
        else
            out << r.name << " <" << r.email << ">\n";
    }
    out.close();
    // close flushes, so a failure to open, write or flush all show up here. When errno is 0, a
    // generic reason replaces strerror.
    if (!out) {
        const int err = errno;
        op.warn(std::string("An error was encountered exporting your list: ") +
                (err ? std::strerror(err) : "the file cannot be written"));
        return false;
    }
    return true;
}

void ShowRecipients(core::Operator &op, const std::vector<core::RecipientRow> &rows) {
    if (auto file = op.recipientsViewer(rows))
        SaveUnsentList(op, rows, *file);
}

bool removeSendListRecipient(sqlite3 *db, const std::string &email) {
    listdb::Statement del(db, "DELETE FROM sendlist WHERE Item = ?");
    del.bindAll(email).run();
    // When no row has that Item, nothing changed, so the delivery notes are left alone and false
    // is returned.
    if (sqlite3_changes(db) == 0)
        return false;
    // A list made before delivery notes existed has no table of them.
    if (listdb::queryInt(db, "SELECT count(*) FROM sendlist.sqlite_master WHERE name = 'delivery'")
            .value_or(0)) {
        listdb::Statement notes(db, "DELETE FROM sendlist.delivery WHERE Item = ?");
        notes.bindAll(email).run();
    }
    return true;
}

bool insertSendListRecipient(core::Operator &op, sqlite3 *db, const std::string &email,
                             const std::string &name) {
    // The address is checked before anything is written, so an invalid one leaves the list
    // untouched.
    if (!core::validemailaddress(email, false, {}).valid) {
        op.inform("The address " + email + " is not a valid e-mail address.");
        return false;
    }
    listdb::Statement add(db,
                          "INSERT OR IGNORE INTO sendlist (Item, Name, Salutation, Surname, Company, Sent) "
                          "VALUES (?, ?, '', '', '', 0)");
    add.bindAll(email, name).run();
    // INSERT OR IGNORE does not fail on a conflicting row. It changes nothing, which is reported
    // as an address already in the list; a new row starts with Sent 0.
    if (sqlite3_changes(db) == 0) {
        op.inform("The address " + email + " is already in the list.");
        return false;
    }
    return true;
}

namespace {
// A change the list refused (a file that cannot be written, a lock) is told and leaves the list as it was.
bool changing(core::Operator &op, const std::function<bool()> &change) {
    // Turns an exception from remove or insert into a warning and false, so the viewer sees the
    // same result as a refused change.
    try {
        return change();
    } catch (const std::exception &e) {
        op.warn(std::string("The list of recipients could not be changed: ") + e.what());
        return false;
    }
}
} // namespace

void ShowRecipients(core::Operator &op, sqlite3 *db) {
    core::RecipientListActions actions;
    // The actions capture op by reference and db by value, so they may be called only while the
    // viewer below runs.
    actions.remove = [&op, db](const std::string &email) {
        return changing(op, [&] { return removeSendListRecipient(db, email); });
    };
    actions.insert = [&op, db](const std::string &email, const std::string &name) {
        return changing(op, [&] { return insertSendListRecipient(op, db, email, name); });
    };
    // The rows are read again at each call, so recipients removed or inserted in the viewer are
    // reflected in the file.
    actions.saveUnsent = [&op, db](const std::string &file) {
        return SaveUnsentList(op, sendListRows(db), file);
    };
    // After the viewer closes, the rows are read once more for the save, so the file holds the
    // list as it then stands.
    if (auto file = op.recipientListViewer(sendListRows(db), actions))
        SaveUnsentList(op, sendListRows(db), *file);
}

} // namespace orv::outgoing
