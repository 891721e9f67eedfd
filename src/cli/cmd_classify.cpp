// `orvantis classify [--dry-run] [--explain] FILE...`: each file read as one list message and
// handled as a scan handles it; one line per file with the outcome and the addresses acted on.
#include "app/outbox_run.h"
#include "cli/commands.h"
#include "core/stop_signals.h"
#include "incoming/classify/classifier.h"
#include "incoming/confirm/confirmations.h"
#include "listdb/sql.h"
#include "listdb/statistics.h"

#include <cstdint>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis classify [--dry-run] [--explain] FILE...\n\n"
    "Reads each FILE as one e-mail message (RFC 5322) and handles it as a scan of the list\n"
    "folder would: automatic replies, delivery warnings, web forms, bounces, confirmations and\n"
    "subscribe, unsubscribe and change requests, carried out on the list with their\n"
    "acknowledgements, confirmation e-mails, statistics and log lines.\n\n"
    "Prints one line per file: the file name, a tab, the outcome, a tab, the addresses acted on\n"
    "(comma-separated, in order; empty when none). Outcomes: auto-reply, delivery-warning,\n"
    "web-form, bounce, change, subscribe, unsubscribe, confirm-requested, confirmed (no\n"
    "addresses when the token was unknown or expired), not-handled.\n\n"
    "  --dry-run   make and print the same decisions, but change, send and log nothing\n"
    "  --explain   add a tab and the rule that found a bounce or delivery warning\n\n"
    "Acknowledgements and confirmation e-mails are sent once each file's request is committed\n"
    "(see `orvantis outbox`); SIGTERM or Ctrl-C stops after the file in hand.\n\n"
    "Exit status: 0 when every file was read and handled, 1 when a file could not be read or\n"
    "its handling failed (the reason on standard error), or a signal stopped the run.\n";

bool readFile(const std::string &path, std::string &bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad())
        return false;
    bytes = s.str();
    return true;
}

std::string joined(const std::vector<std::string> &items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out;
}

} // namespace

int classifyRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {}, {"--dry-run", "--explain"});
    args.requirePositional(1, SIZE_MAX);
    const bool dry = args.flag("--dry-run"), explain = args.flag("--explain");
    if (!ctx.open())
        return ExitFailed;
    app::Application &a = ctx.app;
    core::Settings &set = a.settings;
    core::Logs quiet; // a dry run logs nothing
    core::Logs &logs = dry ? quiet : a.logs;
    std::unique_ptr<listdb::EntryOperations> dryEntries;
    if (dry) {
        listdb::Services services = a.services;
        services.logs = &quiet;
        services.SendAcknowledgement = {};
        dryEntries = std::make_unique<listdb::EntryOperations>(services);
    }
    listdb::EntryOperations &entries = dry ? *dryEntries : *a.entries;

    std::optional<incoming::PendingRequests> pending;
    try {
        pending.emplace(a.db.handle(), a.db.folder());
    } catch (const std::exception &e) {
        std::cerr << "orvantis classify: the table of pending confirmations cannot be opened: " << e.what()
                  << "\n";
        return ExitFailed;
    }
    // Confirmation e-mails go out through AltSendMethod; one that cannot be sent leaves the request in
    // its message (not handled). A dry run takes every e-mail as sent.
    incoming::NoteSender sender = a.noteSender();
    if (dry)
        sender = [](const incoming::OutgoingNote &) { return true; };
    const core::Clock &clock = a.clock;
    incoming::Confirmations confirmations(set, logs, *pending, sender,
                                          [&clock] { return static_cast<std::int64_t>(clock.now()); });
    incoming::Classifier classifier({set, logs, entries, a.stats, &confirmations, {}});
    // Acknowledgements, confirmation e-mails and log lines commit with each message's request and go
    // after the commit; SIGTERM or Ctrl-C stops between files.
    std::optional<app::OutboxRun> outbox;
    core::StopOnSignals stopOnSignals;
    if (!dry) {
        try {
            outbox.emplace(a, true);
        } catch (const std::exception &e) {
            std::cerr << "orvantis classify: the outbox cannot be opened: " << e.what() << "\n";
            return ExitFailed;
        }
        outbox->queue(confirmations);
    }

    int exit = ExitOk;
    {
        // A dry run works inside a transaction that is never committed.
        std::optional<listdb::Transaction> dryRun;
        if (dry)
            dryRun.emplace(a.db.handle());
        for (const std::string &file : args.positional()) {
            if (core::stopRequested())
                break;
            std::string bytes;
            if (!readFile(file, bytes)) {
                std::cerr << "orvantis classify: " << file << ": cannot be read\n";
                exit = ExitFailed;
                continue;
            }
            incoming::Classification r;
            try {
                // A message's changes and their statistics counts commit together, once.
                listdb::Transaction tx(a.db.handle());
                listdb::StatBatch counts(a.stats);
                auto m =
                    incoming::currentMessageOf(incoming::readMessage(bytes, set.SenderAddressMethod), set);
                r = classifier.processEntry(m);
                counts.write();
                if (outbox)
                    outbox->beforeCommit();
                tx.commit();
                if (outbox)
                    outbox->afterCommit();
            } catch (const std::exception &e) {
                if (outbox)
                    outbox->rolledBack();
                std::cerr << "orvantis classify: " << file << ": " << e.what() << "\n";
                exit = ExitFailed;
                r = incoming::Classification{};
            }
            std::cout << file << '\t' << incoming::outcomeName(r.outcome) << '\t' << joined(r.addresses);
            if (explain)
                std::cout << '\t' << r.rule;
            std::cout << '\n';
        }
    }
    if (core::stopRequested()) {
        std::cerr << "orvantis classify: stopped by signal " << core::stopSignal() << "\n";
        exit = ExitFailed;
    }
    if (dry)
        return exit;
    return ctx.close() ? exit : ExitFailed;
}

std::string classifyUsage() {
    return kUsage;
}

} // namespace orv::cli
