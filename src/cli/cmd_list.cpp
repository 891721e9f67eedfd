// `orvantis list [--filter EXPR] [--fields F,...]`: the entries passing a filter expression, one a
// line in Index order, the chosen fields separated by tabs.
#include "cli/commands.h"
#include "cli/view_session.h"

#include "listdb/filter_expression.h"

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

} // namespace

// The field list and the filter are both checked at parse time. The filter is compiled once only
// to validate it, and a FilterError becomes a UsageError, so a bad expression never reaches an
// opened database.
Work listRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--filter", "--fields"});
    args.requirePositional(0, 0);
    const std::vector<std::string> fields = chosenFields(args.value("--fields"));
    const std::string expression = args.valueOr("--filter", "");
    try {
        listdb::compileFilter(expression); // refused before anything opens
    } catch (const listdb::FilterError &e) {
        throw UsageError(std::string("bad --filter expression: ") + e.what());
    }

    return [=](CommandContext &ctx) mutable -> int {
        listdb::ListStore &store = ctx.app.db.store();
        // The expression is compiled again against the store that is actually opened.
        // printEntries' true or false result becomes ExitOk or ExitFailed.
        return printEntries(store, store.compile(expression), {}, fields) ? ExitOk : ExitFailed;
    };
}

std::string listUsage() {
    return kUsage;
}

} // namespace orv::cli
