// `orvantis batch N --filter EXPR`: one of the list view's batch changes over the entries a filter
// selects.
#include "cli/commands.h"
#include "cli/view_session.h"
#include "listdb/database.h"
#include "listdb/filter_expression.h"
#include "listdb/list_store.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis batch N --filter EXPR\n\n"
    "Applies one change to every entry the filter expression selects (see orvantis list --help):\n"
    "  1 reset the bounce count     2 allow sending          3 disallow sending\n"
    "  4 mark as viewed             5 set the tag            6 clear the tag\n"
    "  7 print the entries as address lines (\"name <address>\" or the address)\n"
    "An entry that cannot be changed is reported (\"Error Encountered ...\") and the rest go on.\n";

} // namespace

Work batchRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--filter"});
    args.requirePositional(1, 1);
    const std::string n = args.positional()[0];
    if (n.size() != 1 || n[0] < '1' || n[0] > '7')
        throw UsageError("N is a number from 1 to 7");
    auto expression = args.value("--filter");
    if (!expression)
        throw UsageError("--filter is required");
    try {
        listdb::compileFilter(*expression); // a usage error before the list is opened
    } catch (const listdb::FilterError &e) {
        throw UsageError(std::string("bad --filter expression: ") + e.what());
    }

    return [=](CommandContext &ctx) mutable -> int {
        ViewSession s(ctx);
        const views::Selection rows = ctx.app.db.store().entryIndexes(*expression);
        const auto operation = static_cast<views::BatchOperation>(n[0] - '0');
        if (operation == views::BatchCopy) {
            std::string text = s.commands->CopySelRecToClipboard(rows);
            if (!text.empty())
                std::cout << text << "\n";
            return ctx.skipSave(ExitOk);
        }
        s.commands->BatchProcess(operation, rows);
        std::cerr << rows.size() << " entries processed\n";
        return ExitOk;
    };
}

std::string batchUsage() {
    return kUsage;
}

} // namespace orv::cli
