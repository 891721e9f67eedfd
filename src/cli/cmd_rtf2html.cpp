// `orvantis rtf2html IN.rtf OUT.htm [--title T] [--bgcolor "#RRGGBB"] [--option O]...`: converts a
// rich-text file into an HTML message body, as the program does before sending an HTML message.
#include "cli/commands.h"
#include "outgoing/rtf2html/rtf2html.h"

#include <iostream>

namespace orv::cli {

namespace {
// True only for '#' followed by exactly six hex digits. For example, "#FFFFFF" passes, while
// "#FFF" and "FFFFFFF" fail on length or on the '#'.
bool isPageColour(const std::string &s) {
    if (s.size() != 7 || s[0] != '#')
        return false;
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

} // namespace

Work rtf2htmlRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {"--title", "--bgcolor", "--option"});
    args.requirePositional(2, 2);
    // --option may be repeated, and every value must be one of the three names. The accepted list
    // is passed on unchanged.
    const std::vector<std::string> options = args.values("--option");
    for (const auto &o : options)
        if (o != "noFonts" && o != "optimize" && o != "onlyDefiniteOpt")
            throw UsageError("unknown option value " + o + " (noFonts, optimize or onlyDefiniteOpt)");
    const std::string bgColor = args.valueOr("--bgcolor", "");
    // An empty --bgcolor is not validated and is passed on as empty.
    if (!bgColor.empty() && !isPageColour(bgColor))
        throw UsageError("--bgcolor takes a colour written \"#RRGGBB\"");

    // This is set on the parse-time context, before the work runs, and marks that the command runs
    // without an opened database.
    ctx.runsUnopened = true; // the settings only give the debug log; a warning has been shown
    return [=](CommandContext &ctx) mutable -> int {
        try {
            outgoing::rtf2html(args.positional()[0], args.positional()[1], options,
                               args.valueOr("--title", ""), bgColor, ctx.app.logs);
        } catch (const outgoing::Rtf2HtmlError &e) {
            std::cerr << e.what() << "\n";
            return ExitFailed;
        }
        return ExitOk;
    };
}

std::string rtf2htmlUsage() {
    return "Usage: orvantis rtf2html IN.rtf OUT.htm [--title T] [--bgcolor \"#RRGGBB\"]\n"
           "                         [--option noFonts|optimize|onlyDefiniteOpt]...\n"
           "Converts the rich text of IN.rtf into HTML written to OUT.htm (created or replaced),\n"
           "as it is done for an HTML message before sending.\n"
           "  --title T       the title written into the head (none by default)\n"
           "  --bgcolor C     page colour (default \"#FFFFFF\")\n"
           "  --option O      noFonts: ignore fonts; optimize: remove empty and redundant tag\n"
           "                  pairs; onlyDefiniteOpt: with optimize, keep font changes\n"
           "Exit 0 when converted, 1 when a file could not be read or written (the reason on\n"
           "stderr).\n";
}

} // namespace orv::cli
