// The list-view commands' session and the entry printer they share.
#include "cli/view_session.h"

#include "core/dates.h"
#include "core/text.h"
#include "listdb/schema.h"
#include "listdb/sql.h"

#include <cstdio>

namespace orv::cli {

ViewSession::ViewSession(CommandContext &ctx)
    : hits(ctx.app.db, ctx.app.settings.settingsFolder()), view(ctx.app.db, ctx.app.settings, ctx.op),
      search(ctx.app.db, ctx.app.logs, ctx.op, hits, view) {
    view.hits = &hits;
    view.StartUpComplete = true;
    view.offerCacheAdvice = false; // no grid here
    view.now = [&clock = ctx.app.clock] { return core::nowDaySerial(clock); };
    if (ctx.app.entries) {
        selection = std::make_unique<views::SelectionCommands>(*ctx.app.entries, ctx.progress());
        commands = std::make_unique<views::ListCommands>(view, *selection, *ctx.app.entries);
    }
}

ViewSession::~ViewSession() = default;

std::vector<std::string> chosenFields(const std::optional<std::string> &option) {
    std::vector<std::string> out;
    if (!option) {
        for (const auto &f : listdb::entryFields())
            out.push_back(f.name);
        return out;
    }
    for (const std::string &name : core::SplitToList(*option, ",", false, false)) {
        auto f = listdb::findEntryField(name);
        if (!f)
            throw UsageError("unknown field in --fields: " + name);
        out.push_back(f->name);
    }
    if (out.empty())
        throw UsageError("--fields names no field");
    return out;
}

bool printEntries(sqlite3 *db, const listdb::SqlFragment &filter, const views::RecordOrder &order,
                  const std::vector<std::string> &fields) {
    // One streamed query: a printout needs no positions, only the order.
    std::string list;
    for (const auto &f : fields)
        list += (list.empty() ? "" : ", ") + listdb::quoteIdent(f);
    listdb::Statement st(db, "SELECT " + list + " FROM mailist" +
                                 (filter.empty() ? std::string() : " WHERE " + filter.sql) +
                                 views::orderByClause(order, filter.empty()));
    int pos = 0;
    for (const auto &p : filter.params)
        std::visit([&](const auto &v) { st.bind(++pos, v); }, p);
    std::string buffer;
    const int n = static_cast<int>(fields.size());
    while (st.step()) {
        for (int c = 0; c < n; ++c) {
            if (c > 0)
                buffer += '\t';
            // Tabs and line breaks inside a value would break the columns.
            for (char ch : st.getText(c))
                buffer += (ch == '\t' || ch == '\n' || ch == '\r') ? ' ' : ch;
        }
        buffer += '\n';
        if (buffer.size() >= (1 << 16)) {
            std::fwrite(buffer.data(), 1, buffer.size(), stdout);
            buffer.clear();
        }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), stdout);
    return std::fflush(stdout) == 0;
}

} // namespace orv::cli
