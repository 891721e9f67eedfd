// The list-view commands' session and the entry printer they share.
#include "cli/view_session.h"

#include "core/text.h"
#include "listdb/schema.h"
#include "views/entry_listing.h"

#include <cstdio>

namespace orv::cli {

ViewSession::ViewSession(CommandContext &ctx) : app::ListSession(ctx.app) {
    view.StartUpComplete = true;
    view.offerCacheAdvice = false; // no grid here
}

// Without --fields, every entry field is listed in listdb's order. Each given name is resolved
// with findEntryField, and the field's own name is kept rather than the text as typed. The first
// unknown name stops with a UsageError, and a given option that yields no names is an error too.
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

bool printEntries(listdb::ListStore &store, const listdb::SqlFragment &filter,
                  const views::RecordOrder &order, const std::vector<std::string> &fields) {
    std::string buffer;
    // The callback writes whatever text listEntries hands it to stdout and empties it; the text
    // still left in buffer afterwards is written below.
    views::listEntries(store, filter, order, fields, buffer, [](std::string &full) {
        std::fwrite(full.data(), 1, full.size(), stdout);
        full.clear();
    });
    std::fwrite(buffer.data(), 1, buffer.size(), stdout);
    return std::fflush(stdout) == 0;
}

} // namespace orv::cli
