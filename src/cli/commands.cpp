// The command table: one line per command with its summary, what it needs opened, and its routines.
// A new command is a file cmd_NAME.cpp with NAMERun and NAMEUsage, a line in commands.h and one here.
#include "cli/commands.h"

#include <algorithm>
#include <cstring>

namespace orv::cli {

// The dispatcher looks a command up here by its exact name, and printHelp lists the entries in
// this order.
const std::vector<Command> &allCommands() {
    // A function-local static set by a lambda called at once: the table is built and sorted only
    // on the first call, and the language makes that initialisation thread-safe.
    static const std::vector<Command> table = [] {
        // Each line gives the name, the summary, the needs, the run routine and the usage routine,
        // in Command's field order. The needs are only the starting value: CommandContext copies
        // them, and a run routine may change its copy. db starts with Nothing because its
        // subcommands set their own. Each routine is declared by ORV_COMMAND in commands.h, so a
        // line naming a routine that is not declared there does not compile. The order written
        // here does not matter: the sort below sets it, so batch to view, written after stats,
        // still appear in alphabetical place.
        std::vector<Command> t = {
            {"add", "add an address to the list", Needs::ListWrite, addRun, addUsage},
            {"backup", "write the back-up file of the list and print its path", Needs::ListRead, backupRun,
             backupUsage},
            {"bounce", "count a bounce of an address", Needs::ListWrite, bounceRun, bounceUsage},
            {"change", "change an address in every group", Needs::ListWrite, changeRun, changeUsage},
            {"check-address", "check e-mail addresses and show their error codes", Needs::Nothing,
             checkAddressRun, checkAddressUsage},
            {"classify", "handle e-mail files as list messages", Needs::ListWrite, classifyRun,
             classifyUsage},
            {"compose", "print the e-mail the composer makes (nothing is sent)", Needs::Settings, composeRun,
             composeUsage},
            {"config", "show and change settings (Settings.ini and the secret store)", Needs::Settings,
             configRun, configUsage},
            // Each subcommand of db names its own needs.
            {"db", "create, open, describe and look after the list database", Needs::Nothing, dbRun, dbUsage},
            {"delete-all", "delete every entry of the list", Needs::ListWrite, deleteAllRun, deleteAllUsage},
            {"export", "write the entries to a delimited text file", Needs::ListRead, exportListRun,
             exportListUsage},
            {"folders", "print the folder tree of the mail store", Needs::Settings, foldersRun, foldersUsage},
            {"groups", "list the groups", Needs::ListRead, groupsRun, groupsUsage},
            {"harvest", "collect the addresses of a mail folder; add, remove or bounce them",
             Needs::ListWrite, harvestRun, harvestUsage},
            {"harvest-contacts", "collect the addresses of the contacts; add, remove or bounce them",
             Needs::ListWrite, harvestContactsRun, harvestContactsUsage},
            {"harvest-files",
             "collect the addresses in the text files of a folder; add, remove or bounce them",
             Needs::ListWrite, harvestFilesRun, harvestFilesUsage},
            {"import", "import addresses from a text file", Needs::ListWrite, importRun, importUsage},
            {"list", "print the entries, tab-separated", Needs::ListRead, listRun, listUsage},
            {"maillog", "list, show and resend the logged sendings", Needs::ListWrite, maillogRun,
             maillogUsage},
            {"merge-groups", "put every entry in the group Default, one per address", Needs::ListWrite,
             mergeGroupsRun, mergeGroupsUsage},
            {"outbox", "send the acknowledgements and log lines a killed run left", Needs::ListWrite,
             outboxRun, outboxUsage},
            {"remove", "remove an address from the list", Needs::ListWrite, removeRun, removeUsage},
            {"reset-bounces", "set every bounce count to 0", Needs::ListWrite, resetBouncesRun,
             resetBouncesUsage},
            {"rtf2html", "convert a rich-text file into an HTML message body", Needs::Settings, rtf2htmlRun,
             rtf2htmlUsage},
            {"scan", "scan the list folder of the mail store and handle its messages", Needs::ListWrite,
             scanRun, scanUsage},
            {"scan-exceptions", "delete entries whose address holds an exception text", Needs::ListWrite,
             scanExceptionsRun, scanExceptionsUsage},
            {"schedule", "send a message later or in batches; the schedule list; run-due for cron",
             Needs::ListWrite, scheduleRun, scheduleUsage},
            {"send", "send a message to the list (or resume an interrupted sending)", Needs::ListWrite,
             sendRun, sendUsage},
            {"send-test", "send one e-mail through the configured transport", Needs::Settings, sendTestRun,
             sendTestUsage},
            {"stats", "show the statistics (daily, weekly, activity, groups, membership)", Needs::ListRead,
             statsRun, statsUsage},
            {"batch", "apply a batch change to the entries a filter selects", Needs::ListWrite, batchRun,
             batchUsage},
            {"bounced", "list or remove again the addresses removed for frequent bounces", Needs::ListWrite,
             bouncedRun, bouncedUsage},
            {"errors", "list, re-process or clear the error list", Needs::ListWrite, errorsRun, errorsUsage},
            {"info", "show the information page's figures", Needs::ListRead, infoRun, infoUsage},
            {"log", "show, clear or save the change log", Needs::ListRead, logRun, logUsage},
            {"removed", "list or remove again the addresses removed by unsubscribe requests",
             Needs::ListWrite, removedRun, removedUsage},
            {"search", "search a field of the list; the hits stay for `view search`", Needs::ListRead,
             searchRun, searchUsage},
            {"view", "show a mode of the list view (groups, search, special searches)", Needs::ListRead,
             viewRun, viewUsage},
        };
        // strcmp compares bytes, so a name sorts before any longer name it begins: "harvest" comes
        // before "harvest-contacts", and "send" before "send-test". Letters decide first, so "db"
        // comes before "delete-all" and "scan-exceptions" before "schedule". std::sort is not
        // stable and the dispatcher takes the first name that matches, so every name must stay
        // unique.
        std::sort(t.begin(), t.end(),
                  [](const Command &a, const Command &b) { return std::strcmp(a.name, b.name) < 0; });
        // The sorted vector is returned by value into the static.
        return t;
    }();
    // The static is never changed after it is built, so the reference stays valid for the whole
    // run.
    return table;
}

} // namespace orv::cli
