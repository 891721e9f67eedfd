// `orvantis view all|groups|search|special`: a mode of the list view, its count caption on stderr and
// its entries on stdout.
#include "cli/commands.h"
#include "cli/view_session.h"

#include "core/text.h"
#include "listdb/group_rules.h"
#include "views/grid_sorting.h"

#include <iostream>

namespace orv::cli {

namespace {
// Returned unchanged by viewUsage; the special numbers 0 to 4 match the range checked in viewRun.
const char *kUsage =
    "Usage: orvantis view all|groups|search|special [--show G1,G2 | --hide G1,G2] [--special N]\n"
    "                     [--fields F1,F2,...] [--sort FIELD [--desc]] [--count]\n\n"
    "Shows the entries of one mode of the list view, as `orvantis list` prints them, and the mode's\n"
    "record count on stderr (\"  Found 12 Records.  Total DB Records: 1234\").\n"
    "  all       the whole list\n"
    "  groups    the entries of the groups given with --show, or of every other group with --hide\n"
    "            (no groups: every entry)\n"
    "  search    the hits of the last search of this home (orvantis search)\n"
    "  special   a special search, --special N:\n"
    "              0 new entries, 1 entries added in the last seven days, 2 users without sending\n"
    "              rights, 3 users with frequent bounces (by BounceMax), 4 tagged entries\n"
    "--sort FIELD orders by the field (text ignoring letter case), ties by Index; --desc reverses.\n"
    "Without --sort the entries come in Index order. --count prints the count only.\n";

} // namespace

// All option combinations are checked before the work opens a ViewSession, so misuse fails as a
// UsageError without touching the view.
Work viewRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--show", "--hide", "--special", "--fields", "--sort"}, {"--desc", "--count"});
    args.requirePositional(1, 1);
    const std::string mode = args.positional()[0];
    // Maps each mode word to its tab. The loop keeps the matching entry, and tab stays -1 for an
    // unknown word.
    static const std::pair<const char *, int> kModes[] = {{"all", views::TabAll},
                                                          {"groups", views::TabGroups},
                                                          {"search", views::TabSearch},
                                                          {"special", views::TabOther}};
    int tab = -1;
    for (auto [name, t] : kModes)
        if (mode == name)
            tab = t;
    if (tab < 0)
        throw UsageError("unknown mode " + mode);
    if (args.value("--show") && args.value("--hide"))
        throw UsageError("--show and --hide exclude each other");
    if ((args.value("--show") || args.value("--hide")) && tab != views::TabGroups)
        throw UsageError("--show and --hide belong to the groups mode");
    // SpecialNone stays unless --special is given, so the special mode without it passes
    // SpecialNone to cmbOtherSearchChange.
    int special = views::SpecialNone;
    if (auto s = args.value("--special")) {
        if (tab != views::TabOther)
            throw UsageError("--special belongs to the special mode");
        // Only a single digit from 0 to 4 passes, so "10" or "-1" is refused. "3" becomes 3 by
        // subtracting '0'.
        if (s->size() != 1 || (*s)[0] < '0' || (*s)[0] > '4')
            throw UsageError("--special takes a number from 0 to 4");
        special = (*s)[0] - '0';
    }
    const auto fields = chosenFields(args.value("--fields"));
    views::RecordOrder order;
    if (auto f = args.value("--sort")) {
        // The order keeps the name that findEntryField found, not the text as typed.
        auto field = listdb::findEntryField(*f);
        if (!field)
            throw UsageError("unknown field in --sort: " + *f);
        order = {field->name, args.flag("--desc")};
    } else if (args.flag("--desc")) {
        throw UsageError("--desc needs --sort");
    }

    return [=](CommandContext &ctx) mutable -> int {
        ViewSession s(ctx);
        auto &view = s.view;
        // --show sets the ticked groups and leaves showGroups as it is.
        if (auto show = args.value("--show"))
            view.state.ticked = core::SplitToList(*show, ",", false, false);
        if (auto hide = args.value("--hide")) {
            // --hide uses the same ticked list but turns showGroups off, so the listed groups are
            // the ones left out.
            view.state.ticked = core::SplitToList(*hide, ",", false, false);
            view.state.showGroups = false;
        }
        // A group not in the group list only causes a warning; the view still runs with it ticked.
        for (const auto &g : view.state.ticked)
            if (!listdb::GroupRules(ctx.app.settings, ctx.op).SupportedGroup(g))
                ctx.op.warn("The group " + g + " is not in the group list.");
        // The tab has to be set before the refresh below, which reads it.
        view.state.tab = tab;
        // The special mode refreshes through cmbOtherSearchChange with the chosen number. The
        // other modes refresh through UpdateDisplay.
        if (tab == views::TabOther)
            view.cmbOtherSearchChange(special);
        else
            view.UpdateDisplay(true);
        std::cerr << view.countCaption() << "\n";
        // The count goes to stderr even with --count, and the entries follow the view's filter in
        // the requested order.
        if (!args.flag("--count") && !printEntries(ctx.app.db.store(), view.currentFilter(), order, fields))
            return ExitFailed;
        return ExitOk;
    };
}

std::string viewUsage() {
    return kUsage;
}

} // namespace orv::cli
