// The whole-list commands: `orvantis merge-groups`, `reset-bounces`, `delete-all` and
// `scan-exceptions`, with their questions answered by --yes / --no.
#include "cli/commands.h"

#include "views/whole_list_commands.h"

#include <iostream>

namespace orv::cli {

namespace {
// Selects which of the four whole-list actions runWhole performs.
enum class Which { Merge, Reset, DeleteAll, Scan };

// None of these commands take options or positionals; extra arguments fail as a UsageError before
// the work runs.
Work runWhole(CommandContext &, const std::vector<std::string> &raw, Which which) {
    Args args(raw, {});
    args.requirePositional(0, 0);
    return [=](CommandContext &ctx) mutable -> int {
        views::WholeListCommands cmd(*ctx.app.entries, ctx.progress());
        bool saveFailed = false;
        // The save hook records its failure and then rethrows, so cmd sees the exception too. The
        // flag lets the status tell a failed save apart from a declined question.
        cmd.SaveDatabase = [&] {
            try {
                ctx.app.saveDatabase();
            } catch (const std::exception &) {
                saveFailed = true;
                throw;
            }
        };
        bool ok = true;
        switch (which) {
        case Which::Merge:
            ok = cmd.MergeAllCategories1Click();
            // The count is printed only after a successful merge.
            if (ok)
                std::cout << ctx.app.db.countEntries() << " entries, all in the group Default\n";
            break;
        case Which::Reset:
            ok = cmd.ResetBounceCountforallEntries1Click();
            break;
        case Which::DeleteAll:
            ok = cmd.DeleteAllEntries1Click();
            break;
        case Which::Scan:
            // The scan returns the number deleted and leaves ok true, so only a failed save makes
            // it fail.
            std::cout << cmd.ScanDBForExceptions() << " entries deleted\n";
            break;
        }
        // Declining a question is not a failure; an error message is.
        if (!ok && ctx.op.mode() == AnswerMode::No)
            return ExitOk;
        // An action that succeeded still gives ExitFailed if its save threw.
        return ok && !saveFailed ? ExitOk : ExitFailed;
    };
}
} // namespace

// Each wrapper passes its arguments to runWhole with its own Which value.
Work mergeGroupsRun(CommandContext &ctx, const std::vector<std::string> &a) {
    return runWhole(ctx, a, Which::Merge);
}
Work resetBouncesRun(CommandContext &ctx, const std::vector<std::string> &a) {
    return runWhole(ctx, a, Which::Reset);
}
Work deleteAllRun(CommandContext &ctx, const std::vector<std::string> &a) {
    return runWhole(ctx, a, Which::DeleteAll);
}
Work scanExceptionsRun(CommandContext &ctx, const std::vector<std::string> &a) {
    return runWhole(ctx, a, Which::Scan);
}

std::string mergeGroupsUsage() {
    return "Usage: orvantis merge-groups\n\nAfter two questions, converts every group to 'Default' "
           "and removes duplicate addresses\n(one entry per address stays).\n";
}
std::string resetBouncesUsage() {
    return "Usage: orvantis reset-bounces\n\nSets the bounce count of every entry to 0 (the date of the "
           "last bounce stays).\n";
}
std::string deleteAllUsage() {
    return "Usage: orvantis delete-all\n\nAfter the question, empties the list.\n";
}
std::string scanExceptionsUsage() {
    return "Usage: orvantis scan-exceptions\n\nDeletes every entry whose address contains an item of the "
           "exception list (letter case\nignored), putting each on the error list as an ADD line. "
           "Prints the number deleted.\n";
}

} // namespace orv::cli
