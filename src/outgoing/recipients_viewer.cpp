// Reading send-list rows for the viewer and writing the unsent ones to a text file.
#include "outgoing/recipients_viewer.h"

#include "core/logs.h"
#include "listdb/database.h"
#include "outgoing/delivery.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orv::outgoing {

std::vector<core::RecipientRow> sendListRows(sqlite3 *db) {
    return deliveryRows(db);
}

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
    std::filesystem::remove(file, ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto &r : rows) {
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

} // namespace orv::outgoing
