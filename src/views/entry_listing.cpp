// The entries as tab-separated lines (see entry_listing.h).
#include "views/entry_listing.h"

namespace orv::views {

void listEntries(listdb::ListStore &store, const listdb::SqlFragment &filter, const RecordOrder &order,
                 const std::vector<std::string> &fields, std::string &out,
                 const std::function<void(std::string &)> &spill) {
    const int columns = static_cast<int>(fields.size());
    // Rows are streamed in the requested order, and the callback returns true to keep reading.
    store.readEntries(filter, fields, {order.field, order.descending}, [&](const listdb::EntryCursor &row) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += '\t';
            for (char ch : row.text(c))
                out += (ch == '\t' || ch == '\n' || ch == '\r') ? ' ' : ch;
        }
        out += '\n';
        // 1 << 16 is 65536 bytes. The check comes after a whole line is appended, so out can
        // exceed this by one line; if spill does not empty out, it is called again after every
        // later line.
        if (out.size() >= (1 << 16))
            spill(out);
        return true;
    });
}

} // namespace orv::views
