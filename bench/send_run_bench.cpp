// The send run at scale. (1) The unique recipient list generated from 1,000,000 entries (50,000 of
// them a second entry of an address in another group, in other letter case): goal 2 s or less.
// (2) A sending of 100,000 recipients at 250 per e-mail over SMTP to the local aiosmtpd sink through
// the send run (send list walk, composer, libcurl, the sent marks committed with each e-mail), against
// the same 400 e-mails handed over by a minimal raw-socket client; the two take turns, three rounds,
// so load changes fall on both (a third contender, SendEmail alone with the same cuts, separates the
// transport's share from the send run's own): goal the send run at 80% of the raw client or better, its
// memory flat (resident size sampled at every progress step).
#include "entry_bench_support.h"
#include "raw_smtp_client.h"

#include "listdb/send_list.h"
#include "listdb/services.h"
#include "outgoing/mail/composer.h"
#include "outgoing/mail/mail_send.h"
#include "outgoing/recipients.h"
#include "outgoing/send_run.h"
#include "support/smtp_sink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace orv;
using namespace orv::bench;

namespace {

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Where wall time beyond the CPU time went: waiting for a core that other work held (the run-queue
// wait of /proc/self/schedstat, all threads) and the rest, the process's own waits (disk syncs, locks).
double runQueueSeconds() {
    double total = 0;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long onCpu = 0, waiting = 0;
        if (in >> onCpu >> waiting)
            total += static_cast<double>(waiting) / 1e9;
    }
    return total;
}

// Wall, CPU and run-queue time of one timed piece of work.
struct Clocks {
    std::chrono::steady_clock::time_point wall0 = std::chrono::steady_clock::now();
    double cpu0 = cpuSeconds(), queue0 = runQueueSeconds();
    double wall = 0, cpu = 0, queue = 0;
    void stop() {
        wall = seconds(std::chrono::steady_clock::now() - wall0);
        cpu = cpuSeconds() - cpu0;
        queue = runQueueSeconds() - queue0;
    }
    // "W s wall, C s CPU, Q s waiting for a core, O s other waits (disk)"
    std::string text() const {
        char b[160];
        std::snprintf(b, sizeof b, "%.2f s wall, %.2f s CPU, %.2f s waiting for a core, %.2f s other waits",
                      wall, cpu, queue, std::max(0.0, wall - cpu - queue));
        return b;
    }
};

// Resident set size in KiB.
long residentKiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Answers Yes/OK and samples the resident size at every 250th progress step (once an e-mail of the
// sending; reading /proc at every step would cost the send run more than its own work).
struct SamplingOperator : YesOperator {
    long peakKiB = 0, steps = 0;
    void progressUpdated(const std::string &, std::optional<int>) override {
        if (steps++ % 250 == 0)
            peakKiB = std::max(peakKiB, residentKiB());
    }
};

struct Session {
    SamplingOperator op;
    core::Progress progress{op};
    core::Settings settings;
    core::Logs logs;
    listdb::Database db;
    listdb::Statistics stats{db, &logs};
    listdb::Services services{op, progress, &settings, &logs, &db, &stats};
    Session(const std::string &home, const std::string &folder) : settings(home, home) {
        logs.setDatabaseFolder(folder);
        db.setFolder(folder);
        db.Opentables();
        db.EntryCount = db.countEntries();
    }
};

void uniqueList(const std::string &home) {
    const int entries = 1'000'000, seconds0 = 950'000;
    const std::string folder = home + "Unique/";
    createDatabase(folder);
    fillEntries(folder, entries, [](int i) {
        if (i < seconds0)
            return std::pair{"user" + std::to_string(i) + "@example.com", "group" + std::to_string(i % 20)};
        const int a = (i - seconds0) * 19;
        return std::pair{"USER" + std::to_string(a) + "@Example.com", std::string("Default")};
    });
    Session s(home, folder);
    for (int round = 1; round <= 3; ++round) {
        if (!listdb::CreateSendMailTable(s.db, s.op))
            throw std::runtime_error("no send list");
        outgoing::Recipients r(s.services, {});
        r.setMode(outgoing::RecipientMode::All);
        Clocks clocks;
        const bool ok = r.generate();
        clocks.stop();
        std::printf("unique list, round %d: %lld of %d entries in %s%s\n", round,
                    static_cast<long long>(r.sendListCount()), entries, clocks.text().c_str(),
                    ok ? "" : " (FAILED)");
        listdb::FreeSendMailTable(s.db, true);
    }
}

void sending(const std::string &home, int rounds) {
    const int recipients = 100'000, perEmail = 250, emails = recipients / perEmail;
    const std::string folder = home + "Send/";
    createDatabase(folder);
    fillEntries(folder, recipients, [](int i) {
        return std::pair{"r" + std::to_string(i) + "@example.com", std::string("news")};
    });
    test::SinkOptions o;
    o.recordBytes = false;
    test::SmtpSink sink(o);
    Session s(home, folder);
    s.settings.SMTPHost = "127.0.0.1";
    s.settings.SMTPPort = sink.port();
    s.settings.SMTPEmail = "owner@example.org";
    s.settings.SMTPName = "List Owner";
    s.settings.Check4InternetConnection = false;
    s.settings.MessageRecipientCount = perEmail;
    s.settings.EmailMethod = outgoing::MethodSMTP;
    outgoing::TdmMailSend mail({s.settings, s.logs, s.op, s.progress});
    std::string body;
    for (int i = 0; i < 12; ++i)
        body += "This is line " + std::to_string(i) +
                " of the monthly newsletter, long enough to be a real one.\n";

    if (!listdb::CreateSendMailTable(s.db, s.op))
        throw std::runtime_error("no send list");
    outgoing::Recipients r(s.services, {});
    r.setMode(outgoing::RecipientMode::All);
    if (!r.generate())
        throw std::runtime_error("the send list was not generated");
    outgoing::MessageDraft draft;
    draft.subject = "Newsletter";
    draft.editorText = draft.editorPlain = body;

    // The raw client's e-mails: the same 400 messages in the same cut, composed beforehand.
    std::vector<std::vector<std::string>> cuts(emails);
    for (int i = 0; i < recipients; ++i)
        cuts[i / perEmail].push_back("r" + std::to_string(i) + "@example.com");
    std::sort(cuts.begin(), cuts.end()); // the send run walks the list in address order
    std::vector<std::string> composed;
    for (const auto &cut : cuts)
        composed.push_back(
            outgoing::composeMessage(mail.buildMessage({}, {}, cut, draft.subject, body, "", false, {},
                                                       outgoing::MailKind::ListMail))
                .bytes);

    // The three take turns, each round in another order, so a change in the machine's load falls on all.
    long before = 0;
    auto sendRun = [&] {
        outgoing::SendRun run(s.services, mail, r, draft);
        run.recordForResume = false;
        before = residentKiB();
        s.op.peakKiB = before;
        if (!run.CommenceSending(-1, outgoing::MethodSMTP) || run.SentCount != recipients)
            throw std::runtime_error("the sending failed after " + std::to_string(run.SentCount));
    };
    auto rawClient = [&] {
        RawSmtpClient raw(sink.port());
        for (int e = 0; e < emails; ++e)
            raw.send("owner@example.org", cuts[e], composed[e]);
    };
    // The transport alone: SendEmail with the same cuts over one held connection, nothing marked.
    auto transportAlone = [&] {
        if (!mail.SMTPConnect())
            throw std::runtime_error("connect: " + mail.lastError());
        for (int e = 0; e < emails; ++e)
            if (!mail.SendEmail(false, {}, {}, cuts[e], draft.subject, body, body, false, {}, true,
                                outgoing::MethodSMTP, false, outgoing::MailKind::ListMail))
                throw std::runtime_error("send: " + mail.lastError());
        mail.SMTPDisconnect();
    };
    const std::function<void()> contenders[3] = {sendRun, rawClient, transportAlone};
    double total[3]{};
    for (int round = 1; round <= rounds; ++round) {
        Clocks clocks[3];
        for (int turn = 0; turn < 3; ++turn) {
            const int c = (turn + round - 1) % 3;
            clocks[c] = Clocks();
            contenders[c]();
            clocks[c].stop();
            total[c] += clocks[c].wall;
        }
        std::printf("sending, round %d: send run %s; resident %ld KiB before, %ld KiB peak\n", round,
                    clocks[0].text().c_str(), before, s.op.peakKiB);
        std::printf("sending, round %d: raw client %s\n", round, clocks[1].text().c_str());
        std::printf("sending, round %d: SendEmail alone %s\n", round, clocks[2].text().c_str());
        std::printf("sending, round %d: send run %.0f recipients/s, raw client %.0f recipients/s: %.0f%%\n",
                    round, recipients / clocks[0].wall, recipients / clocks[1].wall,
                    100.0 * clocks[1].wall / clocks[0].wall);
    }
    const double runTotal = total[0], rawTotal = total[1], transportTotal = total[2];
    if (!sink.waitForMessages(static_cast<size_t>(3 * rounds * emails), 120000))
        throw std::runtime_error("the sink received " + std::to_string(sink.messageCount()) + " messages");
    std::printf("sending, %d rounds: send run / raw client %.0f%%, SendEmail alone / raw client %.0f%%, send "
                "run / SendEmail alone %.0f%%\n",
                rounds, 100.0 * rawTotal / runTotal, 100.0 * rawTotal / transportTotal,
                100.0 * transportTotal / runTotal);
    listdb::FreeSendMailTable(s.db, true);
}

} // namespace

int main(int argc, char **argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    TempFolder home("send_run");
    try {
        if (only.empty() || only == "unique")
            uniqueList(home.path);
        if (only.empty() || only == "send")
            sending(home.path, argc > 2 ? std::stoi(argv[2]) : 3);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
