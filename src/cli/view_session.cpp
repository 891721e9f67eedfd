// The list-view commands' session and the entry printer they share.
#include "cli/view_session.h"

#include "core/dates.h"
#include "core/text.h"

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

void printEntries(sqlite3 *db, const listdb::SqlFragment &filter, const views::RecordOrder &order,
                  const std::vector<std::string> &fields) {
    views::RecordSource source(db, filter, order, fields);
    std::string buffer;
    const std::int64_t n = source.size();
    for (std::int64_t first = 0; first < n; first += 4096) {
        for (const auto &row : source.window(first, 4096)) {
            for (size_t c = 0; c < row.values.size(); ++c) {
                if (c > 0)
                    buffer += '\t';
                // Tabs and line breaks inside a value would break the columns.
                for (char ch : row.values[c].value_or(""))
                    buffer += (ch == '\t' || ch == '\n' || ch == '\r') ? ' ' : ch;
            }
            buffer += '\n';
        }
        std::fwrite(buffer.data(), 1, buffer.size(), stdout);
        buffer.clear();
    }
    std::fflush(stdout);
}

} // namespace orv::cli
