// `orvantis errors list | reprocess N [--ignore-rules] | clear`: the error list of refused requests.
#include "cli/commands.h"

#include "views/error_list.h"

#include <algorithm>
#include <iostream>

namespace orv::cli {

namespace {
// Returned by errorsUsage as the command's help.
const char *kUsage =
    "Usage: orvantis errors list\n"
    "       orvantis errors reprocess N [--ignore-rules]\n"
    "       orvantis errors clear\n\n"
    "The error list (Errors.txt of the database folder, or kept on the server for a list on\n"
    "PostgreSQL): requests that were refused, one a line, as\n"
    "\"ADD address [group]\", \"REMOVE address [group]\" or \"MODIFY old-address [new-address]\".\n"
    "  list        the lines sorted, each once, numbered from 1\n"
    "  reprocess   runs line N again: a MODIFY line as a change of address, an ADD or REMOVE line as\n"
    "              that request with the group of the line; --ignore-rules skips the address check\n"
    "              and the mail rules. With --yes the line's values are taken as they stand (with\n"
    "              --no nothing is done); the line goes when the request was made.\n"
    "  clear       empties the list after the question\n";

} // namespace

// Every check of the action and N happens here and throws UsageError, so the Work sees only a
// valid action and, for reprocess, N of at least 1.
Work errorsRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {}, {"--ignore-rules"});
    args.requirePositional(1, 2);
    const std::string action = args.positional()[0];
    if (action != "list" && action != "reprocess" && action != "clear")
        throw UsageError("unknown action " + action);
    // list and clear take exactly one positional argument and no --ignore-rules.
    if (action != "reprocess" && (args.positional().size() != 1 || args.flag("--ignore-rules")))
        throw UsageError(action + " takes no further arguments");
    long n = 0;
    if (action == "reprocess") {
        if (args.positional().size() != 2)
            throw UsageError("reprocess needs the line number N");
        try {
            size_t used = 0;
            // used must cover the whole text: "3x" stops after one character and is refused, "0"
            // fails n < 1, and an out-of-range number throws from stol; all three end as the same
            // UsageError.
            n = std::stol(args.positional()[1], &used);
            if (used != args.positional()[1].size() || n < 1)
                throw std::invalid_argument("N");
        } catch (const std::exception &) {
            throw UsageError("N is a line number from 1");
        }
    }

    return [=](CommandContext &ctx) mutable -> int {
        // open loads the lines; every path below calls close.
        views::ErrorList list(*ctx.app.entries);
        list.open();
        // Numbered from 1, the same numbers reprocess takes; skipSave, since listing changes
        // nothing.
        if (action == "list") {
            int i = 0;
            for (const auto &l : list.lines)
                std::cout << ++i << "\t" << l << "\n";
            list.close();
            return ctx.skipSave(ExitOk);
        }
        if (action == "clear") {
            list.clearAll();
        } else {
            // N of at least 1 is already checked, so only the upper bound is left; example: 3
            // lines and N 5 give the error and nothing changes.
            if (n > static_cast<long>(list.lines.size())) {
                std::cerr << "ERROR: the error list has " << list.lines.size() << " lines\n";
                list.close();
                return ctx.skipSave(ExitFailed);
            }
            // Count and text are taken before reprocessing, which may remove the line and shift
            // the ones after it.
            const size_t before = list.lines.size();
            const std::string line = list.lines[static_cast<size_t>(n - 1)];
            list.ReprocessErroneousEntry(static_cast<int>(n - 1), args.flag("--ignore-rules"));
            // Reprocessed when the list got shorter or the text is gone; with three lines, one
            // removed leaves two, below three.
            std::cout << line
                      << (list.lines.size() < before ||
                                  std::find(list.lines.begin(), list.lines.end(), line) == list.lines.end()
                              ? ": reprocessed\n"
                              : ": left on the list\n");
        }
        // clear and reprocess both end here; close's result is the write of the error list and
        // decides the exit code.
        bool saved = list.close();
        if (!saved)
            std::cerr << "ERROR: " << list.file() << " could not be written\n";
        return saved ? ExitOk : ExitFailed;
    };
}

std::string errorsUsage() {
    return kUsage;
}

} // namespace orv::cli
