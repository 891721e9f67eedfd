// `orvantis schedule ...`: storing a message for later or batched sending, the schedule list and its
// operations, and `run-due`, the step a cron job or systemd timer runs.
#include "app/schedule_message.h"
#include "cli/commands.h"
#include "cli/send_options.h"
#include "core/dates.h"
#include "core/settings_keys.h"
#include "outgoing/recipients_viewer.h"
#include "outgoing/schedule_list.h"

#include <iostream>

namespace orv::cli {

namespace {
// Zero, negative or non-numeric text is refused as a usage error.
std::int64_t idOfText(const std::string &text) {
    auto n = core::parseInteger(text);
    if (!n || *n <= 0)
        throw UsageError("ID is the number `schedule list` shows");
    return *n;
}

// The choice --name, --start, --batch and --every describe.
outgoing::ScheduleChoice choiceOf(const Args &args, const core::Clock &clock) {
    // The default name is "Mail-Out " plus the current time. Only an explicit --name "" leaves it
    // empty.
    outgoing::ScheduleChoice c;
    c.name = args.valueOr("--name", "Mail-Out " + outgoing::timeText(clock.now()));
    if (c.name.empty())
        throw UsageError("You have not specified a name for this delivery.");
    // "now" leaves c.start at its default value. "manual" makes the item wait for send-now, and
    // any other text must be a date and time.
    const std::string start = args.valueOr("--start", "now");
    if (start == "manual") {
        c.start = outgoing::ScheduleChoice::Start::ByHand;
    } else if (start != "now") {
        auto at = core::parseDateTimeText(start);
        // Beyond parsing, the text must be exactly 16 characters with a space at position 10,
        // which is the "YYYY-MM-DD HH:MM" shape.
        if (!at || start.size() != 16 || start[10] != ' ')
            throw UsageError("--start takes now, manual or \"YYYY-MM-DD HH:MM\"");
        // Day numbers let yesterday through: with today as day N, a start on day N-1 is accepted
        // and one on day N-2 is refused.
        if (core::dayNumber(at->date) < core::todayDayNumber(clock) - 1)
            throw UsageError("--start cannot be earlier than yesterday");
        c.start = outgoing::ScheduleChoice::Start::At;
        c.at = *outgoing::parseTime(start);
    }
    // No --batch means all recipients at once. Otherwise the count must lie between 1 and 1000000.
    c.allAtOnce = !args.value("--batch");
    if (!c.allAtOnce) {
        c.batchCount = numberOption(args, "--batch", 0);
        if (c.batchCount < 1 || c.batchCount > 1000000)
            throw UsageError("--batch takes a number from 1 to 1000000");
    }
    // Without --every, each further batch waits for send-now. --every is refused without --batch
    // and is stored in minutes.
    c.byHandBetween = !args.value("--every");
    if (!c.byHandBetween) {
        if (c.allAtOnce)
            throw UsageError("--every goes with --batch");
        c.every = numberOption(args, "--every", 0);
        if (c.every < 1)
            throw UsageError("--every takes a number of minutes of 1 or more");
        c.unit = outgoing::ScheduleChoice::Unit::Minutes;
    }
    return c;
}

// Prints twelve tab-separated fields, in the same order as the heading line that list prints.
void printRow(const outgoing::ScheduleRow &r) {
    std::cout << r.index << '\t' << r.name << '\t' << r.created << '\t' << r.status << '\t' << r.nextSending
              << '\t' << r.frequency << '\t' << r.perSending << '\t' << r.total << '\t' << r.sent << '\t'
              << r.method << '\t' << r.sendFile << '\t' << r.subject << '\n';
}

// What a batch left: "ID<TAB>name<TAB>status<TAB>S of T sent".
bool printBatch(outgoing::Schedules &schedules, std::int64_t id) {
    // A missing item prints nothing and returns false.
    auto i = schedules.item(id);
    if (!i)
        return false;
    std::cout << i->index << '\t' << i->batchName << '\t' << outgoing::statusName(i->status) << '\t'
              << i->recipientSent << " of " << i->recipientTotal << " sent\n";
    // An item still Running after its batch counts as a failure for the exit code.
    return i->status != outgoing::Running;
}

// A delay of 0 means nothing is scheduled. Otherwise the delay is rounded up to whole seconds, so
// 1500 ms prints as 2 s and 1000 ms as 1 s.
void printNext(std::int64_t delayMs, const core::Clock &clock) {
    if (delayMs == 0) {
        std::cout << "No batch is scheduled.\n";
        return;
    }
    const std::int64_t seconds = (delayMs + 999) / 1000;
    std::cout << "Next batch due at " << outgoing::timeText(clock.now() + seconds) << " (in " << seconds
              << " s)\n";
}

// The draft, the recipients, the selection and the schedule choice are all read and checked at
// parse time. The lambda only stores the request it captured.
Work add(CommandContext &ctx, const Args &args) {
    checkSendArgs(args);
    app::SendRequest request;
    request.draft = readDraft(args);
    request.recipients = recipientChoiceOf(args, readManualList(args));
    request.selection = selectionOf(args);
    request.settings = sendSettingsOf(args);
    const outgoing::ScheduleChoice choice = choiceOf(args, ctx.app.clock);
    return [=](CommandContext &ctx) -> int {
        // The choice is handed over through a callback that always supplies it. An id of 0 means
        // nothing was stored, and the command exits 1.
        const std::int64_t id = app::scheduleMessage(
            ctx.app, request, [&] { return std::optional<outgoing::ScheduleChoice>(choice); });
        if (id == 0)
            return ExitFailed;
        // The new item's row is printed in the same form list uses.
        printRow(outgoing::scheduleRow(*ctx.app.schedules().item(id)));
        return ExitOk;
    };
}
} // namespace

// The first raw word is the subcommand and is checked before Args sees the rest. withId marks the
// subcommands that need an ID.
Work scheduleRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    const std::string what = raw.empty() ? "" : raw[0];
    const bool withId =
        what == "send-now" || what == "hold" || what == "resume" || what == "delete" || what == "recipients";
    if (what != "add" && what != "list" && what != "run-due" && !withId)
        throw UsageError(what.empty() ? "schedule needs add, list, run-due, send-now, hold, resume, delete "
                                        "or recipients"
                                      : "unknown schedule command " + what);
    // Each subcommand accepts its own set of options and flags. Any subcommand not named here
    // accepts none at all.
    std::set<std::string> options, flags;
    if (what == "add") {
        // Recipients per e-mail and the stagger pause are the settings at the time of each batch, so
        // they go with run-due and send-now, not with the stored item.
        options = kSendValueOptions;
        options.erase("--per-email");
        options.erase("--stagger");
        options.insert({"--name", "--start", "--batch", "--every"});
        flags = kSendFlags;
    } else if (what == "list") {
        flags = {"--all"};
    } else if (what == "send-now" || what == "run-due") {
        options = {"--per-email", "--stagger"};
        if (what == "send-now")
            flags = {"--all"};
    } else if (what == "recipients") {
        options = {"--save-unsent"};
    }
    // The subcommand word is left out, so the positionals are just the ID, when one is needed.
    Args args(std::vector<std::string>(raw.begin() + 1, raw.end()), options, flags);
    args.requirePositional(withId ? 1 : 0, withId ? 1 : 0);
    if (what == "add")
        return add(ctx, args);
    const std::int64_t id = withId ? idOfText(args.positional()[0]) : 0;
    // For every subcommand except add, the only value options accepted are --per-email and
    // --stagger. Their settings are applied to the application before any action runs.
    const app::SendSettings settings = sendSettingsOf(args);
    return [=](CommandContext &ctx) mutable -> int {
        outgoing::Schedules &schedules = ctx.app.schedules();
        const core::Clock &clock = ctx.app.clock;
        app::applySendSettings(ctx.app, settings);

        if (what == "list") {
            std::cout
                << "ID\tSchedule Name\tCreation Date\tStatus\tNext Sending\tSend Frequency\tRecip. per "
                   "Sending\tTotal # of Recip.\t# Already Sent To\tSending Method\tSend File\tSubject\n";
            // Without --all, list hides completed, cancelled and held items.
            for (const auto &i : outgoing::scheduleListItems(schedules, ctx.op, !args.flag("--all")))
                printRow(outgoing::scheduleRow(i));
            return ctx.skipSave(ExitOk);
        }
        if (what == "run-due") {
            std::vector<std::int64_t> ran;
            bool busy = false;
            // runDue fills in the batches it ran and whether another run held the sending, and it
            // returns the delay until the next batch.
            const std::int64_t delay = schedules.runDue(&ran, &busy);
            if (busy)
                std::cerr << "Scheduled batches are being sent by another run; nothing was sent.\n";
            bool ok = true;
            for (std::int64_t i : ran)
                ok = printBatch(schedules, i) && ok;
            printNext(delay, clock);
            return ok ? ExitOk : ExitFailed;
        }
        // Every ID action first checks that the item exists. A missing item exits 1 through
        // skipSave.
        if (!schedules.item(id)) {
            std::cerr << "There is no schedule item " << id << ".\n";
            return ctx.skipSave(ExitFailed);
        }
        bool ok = true;
        if (what == "send-now") {
            bool busy = false;
            // When another run is sending, the batch line is skipped, and ok is whatever
            // sendNowAndRun returned.
            ok = schedules.sendNowAndRun(id, args.flag("--all"), &busy);
            if (busy)
                std::cerr
                    << "Scheduled batches are being sent by another run; the item is due and goes next.\n";
            else
                ok = printBatch(schedules, id) && ok;
            // The next-due line is printed in both cases, from the current schedule delay.
            printNext(schedules.NextScheduleDelay(), clock);
        } else if (what == "hold") {
            ok = schedules.hold(id);
        } else if (what == "resume") {
            ok = schedules.resume(id);
            // Whenever resume fails, the message says the item is completed.
            if (!ok)
                std::cerr << "The item is completed; there is nothing to resume.\n";
        } else if (what == "delete") {
            ok = outgoing::deleteScheduleItem(schedules, ctx.op, id);
        } else if (what == "recipients") {
            const auto rows = schedules.recipients(id);
            // --save-unsent writes the unsent recipients to a file instead of printing the table.
            if (auto file = args.value("--save-unsent")) {
                ok = outgoing::SaveUnsentList(ctx.op, rows, *file);
            } else {
                std::cout << "E-mail\tFull Name\tMessage Sent\tState\tReply\n";
                for (const auto &r : rows)
                    std::cout << r.email << '\t' << r.name << '\t' << (r.sent ? "yes" : "no") << '\t'
                              << outgoing::stateName(r.state) << '\t' << r.reply << '\n';
            }
        }
        return ok ? ExitOk : ExitFailed;
    };
}

std::string scheduleUsage() {
    return "Usage: orvantis schedule add --subject S (--body-file F | --html-file F | --rtf-file F)\n"
           "                             [--all | --filter EXPR | --recipients FILE [--ignore-invalid]]\n"
           "                             [--to A]... [--cc A]... [--attach F]... [--image F]...\n"
           "                             [--method N] [--name N] [--start now|manual|\"YYYY-MM-DD HH:MM\"]\n"
           "                             [--batch N] [--every MINUTES]\n"
           "       orvantis schedule list [--all]\n"
           "       orvantis schedule run-due [--per-email N] [--stagger S]\n"
           "       orvantis schedule send-now ID [--all] [--per-email N] [--stagger S]\n"
           "       orvantis schedule hold ID | resume ID | delete ID\n"
           "       orvantis schedule recipients ID [--save-unsent FILE]\n\n"
           "add stores the message (the options of `send`, with its checks and questions) as a schedule\n"
           "item with its own list of recipients, and writes the mail log now. --name names it (default\n"
           "\"Mail-Out \" and the date and time); --start now (default), manual (only `send-now` starts\n"
           "it) or a date and time (not before yesterday); --batch N sends N recipients a batch (default:\n"
           "all at once), --every MINUTES waits that long between batches (without it each further batch\n"
           "waits for `send-now`). Scheduled sending happens only when run-due runs. A batch sends\n"
           "--per-email recipients an e-mail (one each when the message has merge fields) and pauses\n"
           "--stagger seconds between e-mails, given to run-due and send-now (default the settings\n"
           "MessageRecipientCount and StaggerDelay at the time of the batch).\n"
           "list prints the items, tab-separated under a heading line: ID, Schedule Name, Creation Date,\n"
           "Status, Next Sending (\"Manual\" for items started by hand), Send Frequency, Recip. per\n"
           "Sending, Total # of Recip., # Already Sent To, Sending Method, Send File and the subject;\n"
           "completed, cancelled and held items only with --all.\n"
           "run-due sends every batch due now (one line per batch: ID, name, status, how many were sent)\n"
           "and prints when the next is due (\"Next batch due at ... (in N s)\" or \"No batch is\n"
           "scheduled.\"): run it from cron or a systemd timer, e.g. every few minutes. Only one run sends\n"
           "at a time; a second one sends nothing.\n"
           "send-now sends the item's next batch now; with --all every recipient not yet sent. hold puts\n"
           "the item on hold, resume puts a held or cancelled item back in the queue at its time. delete\n"
           "removes the item and its recipient list (asks first: --yes). recipients prints the item's\n"
           "recipients (E-mail, Full Name, Message Sent, State: Sent, Refused, Deferred or Not Sent, and\n"
           "the server's Reply), or with --save-unsent writes those not yet sent to FILE, one a line\n"
           "(\"Name <address>\"). A recipient the server deferred is tried again by a later batch once its\n"
           "back-off has passed (see `send --help`).\n"
           "Exit status 0 on success, 1 when a batch or operation failed, 2 for a usage error.\n";
}

} // namespace orv::cli
