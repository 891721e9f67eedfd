// `orvantis search FIELD TEXT [--match-case] [--within]`: the list view's search; the hits belong to
// this home and stay for `orvantis view search`.
#include "cli/commands.h"
#include "cli/view_session.h"

#include <iostream>

namespace orv::cli {

namespace {
// Returned unchanged by searchUsage; the options it names are the ones searchRun hands to Args.
const char *kUsage =
    "Usage: orvantis search FIELD TEXT [--match-case] [--within] [--fields F1,F2,...] [--count]\n\n"
    "Finds the entries whose FIELD contains TEXT (an empty TEXT finds empty fields), prints them as\n"
    "`orvantis list` does and the count on stderr. FIELD is one of E-mail, Group, \"Full Name\",\n"
    "\"First Name\", Surname, Company, Address, City, State, ZIP, Country, Comments (or the field's\n"
    "name: Item, Category, Name, Salutation). Letter case is ignored unless --match-case.\n"
    "--within keeps only those hits of the last search that match as well.\n"
    "The hits are kept for this home (its settings folder), so another program sharing the database\n"
    "keeps its own; `orvantis view search` shows them again. A database opened for exclusive use\n"
    "cannot be searched.\n";

} // namespace

// Parsing and checks happen here, so a wrong count of positionals or an unknown FIELD fails as a
// UsageError before the returned work opens a ViewSession.
Work searchRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--fields"}, {"--match-case", "--within", "--count"});
    args.requirePositional(2, 2);
    const std::string caption = args.positional()[0];
    // Only FIELD is checked; TEXT may be anything, including the empty string that finds empty
    // fields.
    if (!views::searchFieldFor(caption))
        throw UsageError("unknown search field " + caption);
    const auto fields = chosenFields(args.value("--fields"));

    // Everything is captured by copy, so the work keeps its own args, caption and fields after raw
    // is gone.
    return [=](CommandContext &ctx) mutable -> int {
        ViewSession s(ctx);
        // The search state has to be in place before btnSearchClick runs, which starts the search.
        s.view.state.search = {caption, args.positional()[1], args.flag("--match-case")};
        // Within narrows the hits of the last search; New starts over. A false result ends the
        // command with ExitFailed before anything is printed.
        if (!s.search.btnSearchClick(args.flag("--within") ? views::SearchKind::Within
                                                           : views::SearchKind::New))
            return ExitFailed;
        // The count goes to stderr even with --count, so stdout only ever holds entries.
        std::cerr << s.view.countCaption() << "\n";
        // The entries printed are those of the view's filter after the search, in default order,
        // with the chosen fields.
        if (!args.flag("--count") && !printEntries(ctx.app.db.store(), s.view.currentFilter(), {}, fields))
            return ExitFailed;
        return ExitOk;
    };
}

std::string searchUsage() {
    return kUsage;
}

} // namespace orv::cli
