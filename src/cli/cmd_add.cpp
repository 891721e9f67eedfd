// `orvantis add ADDRESS [--group G] [--name N] ...`: one manual request to add an address.
#include "cli/commands.h"
#include "cli/request_checks.h"

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis add ADDRESS [--group G] [--name N] [--comment C] [--first F] [--surname S]\n"
    "                    [--company C] [--address A] [--city C] [--state S] [--zip Z] [--country C]\n\n"
    "Adds the address as a manual entry: the group rules, the address check and the blocked list\n"
    "apply; statistics follow LogManualEntries and acknowledgements AckManualEntries. --group may name\n"
    "several groups separated by commas (one request each); without it the default group is used.\n"
    "ADDRESS may be written \"Name <address>\". The comment defaults to \"Manual insertion of\n"
    "addresses\". Prints the result of each request.\n";

} // namespace

Work addRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--group", "--name", "--comment", "--first", "--surname", "--company", "--address",
                    "--city", "--state", "--zip", "--country"});
    args.requirePositional(1, 1);
    core::TORVAddress f;
    f.firstName = args.valueOr("--first", "");
    f.surname = args.valueOr("--surname", "");
    f.company = args.valueOr("--company", "");
    f.address = args.valueOr("--address", "");
    f.city = args.valueOr("--city", "");
    f.state = args.valueOr("--state", "");
    f.zip = args.valueOr("--zip", "");
    f.country = args.valueOr("--country", "");

    refuseControlChars(args.valueOr("--group", ""));
    return [=](CommandContext &ctx) mutable -> int {
        auto &set = ctx.app.settings;
        auto outcomes = ctx.app.entries->insertentry(
            {.Email = args.positional()[0],
             .CountStats = set.LogManualEntries,
             .Acknowledge = set.AckManualEntries,
             .Comments = args.valueOr("--comment", "Manual insertion of addresses"),
             .Fields = f,
             .FullName = args.valueOr("--name", ""),
             .Group = args.valueOr("--group", "")});
        return printRequestOutcomes(outcomes, args.positional()[0], "added");
    };
}

std::string addUsage() {
    return kUsage;
}

} // namespace orv::cli
