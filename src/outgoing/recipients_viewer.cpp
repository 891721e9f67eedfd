// Reading send-list rows for the viewer and writing the unsent ones to a text file.
#include "outgoing/recipients_viewer.h"

#include "listdb/sql.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orv::outgoing {

std::vector<core::RecipientRow> sendListRows(sqlite3 *db) {
    std::vector<core::RecipientRow> rows;
    listdb::Statement st(db, "SELECT Item, Name, Sent FROM sendlist ORDER BY Item");
    while (st.step())
        rows.push_back({st.getText(0), st.getText(1), st.getInt64(2) != 0});
    return rows;
}

std::vector<core::RecipientRow> sendListFileRows(const std::string &file) {
    std::vector<core::RecipientRow> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        try {
            rows = sendListRows(db);
        } catch (const std::exception &) {
        }
    }
    sqlite3_close(db);
    return rows;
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
