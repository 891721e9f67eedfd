// The whole-list commands: `orvantis merge-groups`, `reset-bounces`, `delete-all` and
// `scan-exceptions`, with their questions answered by --yes / --no.
#include "cli/entry_session.h"

#include "listdb/whole_list.h"

#include <iostream>

namespace orv::cli {

namespace {
enum class Which { Merge, Reset, DeleteAll, Scan };

int runWhole(CliContext &ctx, const std::vector<std::string> &raw, Which which) {
    Args args(raw, {});
    args.requirePositional(0, 0);
    EntrySession s(ctx);
    if (!s.open())
        return ExitFailed;
    listdb::WholeListCommands cmd(*s.ops, ctx.progress);
    bool saveFailed = false;
    cmd.SaveDatabase = [&] {
        try {
            s.saveDatabase();
        } catch (const std::exception &) {
            saveFailed = true;
            throw;
        }
    };
    bool ok = true;
    switch (which) {
    case Which::Merge:
        ok = cmd.MergeAllCategories1Click();
        if (ok)
            std::cout << s.list.db.countEntries() << " entries, all in the group Default\n";
        break;
    case Which::Reset:
        ok = cmd.ResetBounceCountforallEntries1Click();
        break;
    case Which::DeleteAll:
        ok = cmd.DeleteAllEntries1Click();
        break;
    case Which::Scan:
        std::cout << cmd.ScanDBForExceptions() << " entries deleted\n";
        break;
    }
    bool saved = s.close();
    // Declining a question is not a failure; an error message is.
    if (!ok && ctx.op.mode() == AnswerMode::No)
        return saved ? ExitOk : ExitFailed;
    return ok && saved && !saveFailed ? ExitOk : ExitFailed;
}

int merge(CliContext &ctx, const std::vector<std::string> &a) {
    return runWhole(ctx, a, Which::Merge);
}
int reset(CliContext &ctx, const std::vector<std::string> &a) {
    return runWhole(ctx, a, Which::Reset);
}
int deleteAll(CliContext &ctx, const std::vector<std::string> &a) {
    return runWhole(ctx, a, Which::DeleteAll);
}
int scan(CliContext &ctx, const std::vector<std::string> &a) {
    return runWhole(ctx, a, Which::Scan);
}

CommandRegistrar r1({"merge-groups", "put every entry in the group Default, one per address",
                     "Usage: orvantis merge-groups\n\nAfter two questions, converts every group to 'Default' "
                     "and removes duplicate addresses\n(one entry per address stays).\n",
                     merge});
CommandRegistrar
    r2({"reset-bounces", "set every bounce count to 0",
        "Usage: orvantis reset-bounces\n\nSets the bounce count of every entry to 0 (the date of the "
        "last bounce stays).\n",
        reset});
CommandRegistrar r3({"delete-all", "delete every entry of the list",
                     "Usage: orvantis delete-all\n\nAfter the question, empties the list.\n", deleteAll});
CommandRegistrar
    r4({"scan-exceptions", "delete entries whose address holds an exception text",
        "Usage: orvantis scan-exceptions\n\nDeletes every entry whose address contains an item of the "
        "exception list (letter case\nignored), putting each on the error list as an ADD line. "
        "Prints the number deleted.\n",
        scan});
} // namespace

} // namespace orv::cli
