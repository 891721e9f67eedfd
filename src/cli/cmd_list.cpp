// `orvantis list [--filter EXPR] [--fields F,...]`: the entries passing a filter expression, one a
// line in Index order, the chosen fields separated by tabs.
#include "cli/commands.h"

#include "core/text.h"
#include "listdb/filter_expression.h"
#include "listdb/filtered_entries.h"

#include <cstdio>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis list [--filter EXPR] [--fields F1,F2,...]\n\n"
    "Prints the entries of the list in Index order, one a line, the fields separated by tabs (tabs\n"
    "and line breaks inside a value become blanks; an empty value prints as nothing). Without\n"
    "--fields every field is printed in table order: Index, Item, Category, Bounces, Comments, Name,\n"
    "Salutation, SendRights, Surname, Company, Address, City, State, ZIP, Country, LastBounce,\n"
    "Status, NewUser, SearchHit, Tagged, PlainText, InsertDate, ExtraInt, ExtraBool.\n"
    "--filter takes an expression of the list filters, e.g.\n"
    "  (Category = 'news') AND (Bounces > 2)      Tagged = TRUE      NOT (Item = 'a@example.com')\n"
    "Field names ignore letter case; text compares ignoring letter case.\n";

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

// One value on one line: tabs and line breaks would break the columns.
void appendValue(std::string &out, const std::string &value) {
    for (char c : value)
        out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
}

} // namespace

int listRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {"--filter", "--fields"});
    args.requirePositional(0, 0);
    const std::vector<std::string> fields = chosenFields(args.value("--fields"));
    listdb::SqlFragment filter;
    try {
        filter = listdb::compileFilter(args.valueOr("--filter", ""));
    } catch (const listdb::FilterError &e) {
        throw UsageError(std::string("bad --filter expression: ") + e.what());
    }

    if (!ctx.open())
        return ExitFailed;
    std::string buffer;
    const int n = static_cast<int>(fields.size());
    listdb::forEachEntry(ctx.app.db.handle(), filter, fields, listdb::EntryOrder::Index,
                         [&](listdb::Statement &row) {
                             for (int c = 0; c < n; ++c) {
                                 if (c > 0)
                                     buffer += '\t';
                                 appendValue(buffer, row.getText(c));
                             }
                             buffer += '\n';
                             if (buffer.size() >= (1 << 16)) {
                                 std::fwrite(buffer.data(), 1, buffer.size(), stdout);
                                 buffer.clear();
                             }
                             return true;
                         });
    std::fwrite(buffer.data(), 1, buffer.size(), stdout);
    return std::fflush(stdout) == 0 ? ExitOk : ExitFailed;
}

std::string listUsage() {
    return kUsage;
}

} // namespace orv::cli
