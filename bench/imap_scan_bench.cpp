// A scan pass over IMAP: 10,000 list messages in a private Dovecot's list folder, each read whole over
// the one connection, classified against a list database and moved to another folder (goal: under
// 30 s). The tests' Dovecot fixture provides the server.
#include "core/clock.h"
#include "entry_bench_support.h"
#include "incoming/classify/classifier.h"
#include "incoming/confirm/confirmations.h"
#include "incoming/scan/folder_scan.h"
#include "incoming/store/imap_store.h"
#include "support/dovecot.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
using namespace orv;

// Subscribe and unsubscribe requests and questions nobody handles, addresses varying with i.
std::string message(int i) {
    const std::string who = "member" + std::to_string(i) + "@example.com";
    const char *subjects[] = {"subscribe", "subscribe", "unsubscribe", "Question about the last issue"};
    return "From: Member " + std::to_string(i) + " <" + who +
           ">\r\nTo: List <join@list.example>\r\nSubject: " + subjects[i % 4] +
           "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\nMessage-ID: <m" + std::to_string(i) +
           "@example.com>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
           "Please handle my request.\r\n> Thank you for your interest in our newsletter.\r\n";
}

void BM_ImapScanPass(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    test::Dovecot imap;
    imap.deliver("Done", message(count + 1));
    for (int i = 0; i < count; ++i)
        imap.deliver("Lists", message(i));
    bench::TempFolder temp("imap_scan_bench");
    const std::string folder = temp.path + "DB/";
    bench::createDatabase(folder);
    bench::ListSession list(temp.path, folder);
    core::Settings &s = list.settings;
    s.ConfirmRequests = 0;
    s.MailingListFolder = "Mail//Lists";
    s.AfterProcess = core::AfterProcessAction::Move;
    s.MoveFolder = "Mail//Done";
    incoming::PendingRequests pending(list.db.handle(), folder);
    incoming::Confirmations confirmations(
        s, list.logs, pending, [](const incoming::OutgoingNote &) { return true; },
        [] { return std::int64_t{1'800'000'000}; });
    incoming::Classifier classifier({s, list.logs, *list.ops, list.stats, &confirmations, {}});
    incoming::ScanJournal journal(list.db.handle(), folder, 1'800'000'000);
    incoming::ImapAccount account;
    account.host = "127.0.0.1";
    account.port = imap.tlsPort();
    account.user = test::Dovecot::user();
    account.password = test::Dovecot::password();
    account.caFile = imap.caFile();
    for (auto _ : state) {
        incoming::ImapStore store(account); // one connection for the pass
        incoming::ScanServices services{s, list.logs, list.op, core::systemClock(), store, classifier};
        services.journal = &journal;
        incoming::ScanCounts c = incoming::FolderScan(services).OpenBtnClick(true);
        int seen = 0;
        for (const auto &[outcome, n] : c.outcomes)
            seen += n;
        if (!c.completed || seen != count)
            state.SkipWithError("the pass did not read every message");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImapScanPass)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
