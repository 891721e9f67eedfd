// Reading and classifying typical list mail: a few thousand generated messages of every outcome,
// read with the message reader and handled by the classifier against a list database, in turns with
// GMime parsing the same messages alone (the reader's floor).
#include "entry_bench_support.h"
#include "incoming/classify/classifier.h"
#include "incoming/confirm/confirmations.h"
#include "incoming/reader/message_reader.h"
#include "listdb/statistics.h"

#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {
using namespace orv;

std::string header(const std::string &from, const std::string &subject, int i) {
    return "From: Member " + std::to_string(i) + " <" + from +
           ">\r\nTo: List <join@list.example>\r\nSubject: " + subject +
           "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\nMessage-ID: <m" + std::to_string(i) +
           "@example.com>\r\nMIME-Version: 1.0\r\n";
}

const std::string kQuote = "> Thank you for your interest in our newsletter. Every month we send news,\r\n"
                           "> offers and a few words from the team. Reply to this e-mail with questions.\r\n";

// One message of each kind in turn; `base` makes the addresses of a round its own. The requests
// act on entries of the same round (the unsubscribes and changes name members whose subscribe came
// a few messages earlier, the bounces fail one of them), so every round does the same work.
std::string message(int base, int k) {
    const int i = base + k;
    auto member = [&](int back) { return "member" + std::to_string(i - back) + "@example.com"; };
    const std::string who = member(0);
    switch (k % 10) {
    case 0:
    case 1:
    case 2:
        return header(who, "subscribe", i) +
               "Content-Type: text/plain; charset=utf-8\r\n\r\nPlease add me.\r\n" + kQuote;
    case 3:
    case 4:
        return header(member(3), "Re: unsubscribe", i) +
               "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
               "quoted-printable\r\n\r\n"
               "Merci, je ne souhaite plus recevoir ces messages. Bien =E0 vous.\r\n" +
               kQuote;
    case 5:
        return header(member(5), "change " + member(5) + " new" + std::to_string(i) + "@example.org", i) +
               "Content-Type: text/plain\r\n\r\nMy address changes.\r\n";
    case 6:
        return header("MAILER-DAEMON@mx.example", "Undelivered Mail Returned to Sender", i) +
               "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b\"\r\n\r\n--b\r\n"
               "Content-Type: text/plain\r\n\r\nDelivery has failed to these recipients:\r\n<" +
               member(4) +
               ">: 550 5.1.1 unknown user\r\n--b\r\nContent-Type: message/delivery-status\r\n\r\n"
               "Reporting-MTA: dns; mx.example\r\n\r\nFinal-Recipient: rfc822; " +
               member(4) + "\r\nAction: failed\r\nStatus: 5.1.1\r\n--b--\r\n";
    case 7:
        return header(who, "Out of Office AutoReply: away", i) +
               "Auto-Submitted: auto-replied\r\nContent-Type: text/plain\r\n\r\nI am away until Monday.\r\n";
    case 8:
        return header("forms@site.example", "Web Form Submission", i) +
               "Content-Type: multipart/alternative; boundary=\"a\"\r\n\r\n--a\r\nContent-Type: "
               "text/plain\r\n\r\n"
               "Action: Subscribe\r\nEmail: " +
               who +
               "\r\nFirst Name: Ann\r\nSurname: Lee\r\nGroup: news\r\n--a\r\nContent-Type: text/html\r\n\r\n"
               "<p>Action: Subscribe</p><p>Email: " +
               who + "</p>\r\n--a--\r\n";
    default:
        return header(who, "Question about the last issue", i) +
               "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
               "PGh0bWw+PGJvZHk+PHA+SGVsbG8sIHdoZW4gaXMgdGhlIG5leHQgaXNzdWUgZHVlPzwvcD48L2JvZHk+PC9odG1sPg=="
               "\r\n";
    }
}

// A failure notice of one of six common forms, failing `member` (a member subscribed earlier in the round).
std::string bounceNotice(const std::string &member, int i) {
    const std::string returned =
        "\r\nReturn-Path: <news-bounces@list.example>\r\nReceived: from list.example\r\n"
        "From: List <news@list.example>\r\nTo: " +
        member + "\r\nSubject: News\r\nMessage-ID: <n" + std::to_string(i) + "@list.example>\r\n\r\n" +
        kQuote;
    switch (i % 6) {
    case 0:
        return header("MAILER-DAEMON@mx.example", "Undelivered Mail Returned to Sender", i) +
               "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b\"\r\n\r\n--b\r\n"
               "Content-Type: text/plain\r\n\r\nYour message could not be delivered.\r\n--b\r\n"
               "Content-Type: message/delivery-status\r\n\r\nReporting-MTA: dns; mx.example\r\n\r\n"
               "Final-Recipient: rfc822; " +
               member + "\r\nAction: failed\r\nStatus: 5.1.1\r\n--b--\r\n";
    case 1:
        return header("MAILER-DAEMON@mx.example", "Undelivered Mail Returned to Sender", i) +
               "Content-Type: text/plain\r\n\r\nThis is the mail system at host mx.example.\r\n\r\n"
               "I'm sorry to have to inform you that your message could not\r\nbe delivered to one or more "
               "recipients.\r\n\r\n<" +
               member + ">: host mail.example said: 550 5.1.1 unknown user\r\n" + returned;
    case 2:
        return header("Mailer-Daemon@mx.example", "Mail delivery failed: returning message to sender", i) +
               "Content-Type: text/plain\r\n\r\nThis message was created automatically by mail delivery "
               "software.\r\n\r\nA message that you sent could not be delivered to one or more of its\r\n"
               "recipients. This is a permanent error. The following address(es) failed:\r\n\r\n  " +
               member + "\r\n    SMTP error from remote mail server after RCPT TO: 550 unknown\r\n" +
               returned;
    case 3:
        return header("MAILER-DAEMON@mx.example", "Mail delivery failed", i) +
               "Content-Type: text/plain\r\n\r\nThis is the DragonFly Mail Agent v0.13 at mx.example.\r\n\r\n"
               "There was an error delivering your mail to <" +
               member +
               ">.\r\n\r\nDNS lookup failure: host example.com not found\r\n\r\nOriginal message "
               "follows.\r\n" +
               returned;
    case 4:
        return header("postmaster@mx.example", "Undeliverable: News", i) +
               "Content-Type: text/plain\r\n\r\nYour message did not reach some or all of the intended "
               "recipients.\r\n\r\nThe following recipient(s) cannot be reached:\r\n\r\n      " +
               member + " on 30/11/2026 10:02\r\n            The e-mail account does not exist.\r\n";
    default:
        return header("MAILER-DAEMON@mx.example", "Returned mail: see transcript for details", i) +
               "Content-Type: text/plain\r\n\r\nYour message was not accepted.\r\n\r\n" + member +
               ": 550 mailbox unavailable\r\nFor help write to helpdesk@mx.example.\r\n" + returned;
    }
}

// ORV_MAIL_BENCH_MIX=bounces: every second message a failure notice (a half-bounce mix), the others
// the ordinary mix without its delivery reports.
bool halfBounces() {
    const char *mix = std::getenv("ORV_MAIL_BENCH_MIX");
    return mix && std::string(mix) == "bounces";
}

constexpr int kMessages = 5000;

// Rounds of each contender: 8, or ORV_MAIL_BENCH_ROUNDS (1 for a run under a profiler).
int roundCount() {
    const char *n = std::getenv("ORV_MAIL_BENCH_ROUNDS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 8;
}

std::vector<std::string> roundMessages(int round) {
    std::vector<std::string> v;
    v.reserve(kMessages);
    const bool bounces = halfBounces();
    for (int k = 0; k < kMessages; ++k) {
        const int base = round * kMessages;
        // An odd message fails the member whose subscribe opened its group of ten (notices numbered
        // apart from the list mail; the ordinary mix's own delivery report becomes a question, so
        // that exactly half are failure notices).
        if (bounces && k % 2 == 1)
            v.push_back(bounceNotice("member" + std::to_string(base + k - k % 10) + "@example.com",
                                     10'000'000 + base + k));
        else
            v.push_back(message(base, bounces && k % 10 == 6 ? k + 3 : k));
    }
    return v;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double systemSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6;
}

// Wall and processor time of one block, and the part of it spent in the kernel.
struct Timed {
    double wall = 0, cpu = 0, system = 0;
    template <class F> void add(F &&block) {
        const auto start = std::chrono::steady_clock::now();
        const double c0 = cpuSeconds(), s0 = systemSeconds();
        block();
        cpu += cpuSeconds() - c0;
        system += systemSeconds() - s0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// The floor: GMime parsing the messages and freeing them, nothing else.
void gmimeAlone(const std::vector<std::string> &msgs) {
    for (const auto &bytes : msgs) {
        GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
        GMimeParser *parser = g_mime_parser_new_with_stream(stream);
        GMimeMessage *m = g_mime_parser_construct_message(parser, nullptr);
        benchmark::DoNotOptimize(m);
        if (m)
            g_object_unref(m);
        g_object_unref(parser);
        g_object_unref(stream);
    }
}

// A list database set up as a scan finds it, and the classifier over it.
struct ClassifyBench {
    bench::TempFolder temp{"mail_bench"};
    std::string folder = temp.path + "DB/";
    bool created = (bench::createDatabase(folder), true);
    bench::ListSession list{temp.path, folder};
    std::unique_ptr<incoming::PendingRequests> pending;
    std::unique_ptr<incoming::Confirmations> confirmations;
    std::unique_ptr<incoming::Classifier> classifier;

    ClassifyBench() {
        core::Settings &s = list.settings;
        s.Cats = {"Default", "news"};
        s.RemoveOutofOffice = s.DeleteDeliveryWarnings = s.ProcessWebForms = s.FailedMail = true;
        s.AddAddress = "join@list.example";
        pending = std::make_unique<incoming::PendingRequests>(list.db.handle(), folder);
        confirmations = std::make_unique<incoming::Confirmations>(
            s, list.logs, *pending, [](const incoming::OutgoingNote &) { return true; },
            [] { return std::int64_t{1'800'000'000}; });
        classifier = std::make_unique<incoming::Classifier>(
            incoming::ClassifierServices{s, list.logs, *list.ops, list.stats, confirmations.get(), {}});
    }

    // One scan pass: the change log held open and written before the database is saved, the
    // statistics counts gathered and written once in the pass's transaction (as a scan batch does).
    std::map<incoming::Outcome, int> pass(const std::vector<std::string> &msgs) {
        std::map<incoming::Outcome, int> outcomes;
        list.logs.beginRun();
        listdb::Transaction tx(list.db.handle());
        listdb::StatBatch counts(list.stats);
        for (const auto &bytes : msgs) {
            auto m = incoming::currentMessageOf(incoming::readMessage(bytes, 5), list.settings);
            ++outcomes[classifier->processEntry(m).outcome];
        }
        counts.write();
        list.logs.flushRun();
        tx.commit();
        list.logs.endRun();
        return outcomes;
    }
};

// GMime alone, the reader alone and reading + classifying take turns over the same messages, round
// by round (each round's messages new to the list), so a change of load falls on all three alike.
// Counters: messages a second of each (wall), and the reader's and the whole scan's share of
// GMime's speed, in wall and in processor time. The goal: classify_share at least 0.5.
void BM_ReadAndClassifyAgainstGMime(benchmark::State &state) {
    incoming::initMime();
    std::vector<std::vector<std::string>> rounds;
    const int roundsWanted = roundCount();
    // ORV_MAIL_BENCH_REPEAT=1: every round the same messages, so from the second round on the
    // requests find their work done (entries there or gone): the lighter measure of earlier runs.
    const bool repeat = std::getenv("ORV_MAIL_BENCH_REPEAT") != nullptr;
    for (int r = 0; r < roundsWanted; ++r)
        rounds.push_back(roundMessages(repeat ? 0 : r));
    for (auto _ : state) {
        ClassifyBench bench;
        Timed gmime, read, classify;
        std::map<incoming::Outcome, int> outcomes;
        for (const auto &msgs : rounds) {
            gmime.add([&] { gmimeAlone(msgs); });
            read.add([&] {
                for (const auto &bytes : msgs)
                    benchmark::DoNotOptimize(incoming::readMessage(bytes, 5));
            });
            classify.add([&] { outcomes = bench.pass(msgs); });
        }
        const double n = static_cast<double>(rounds.size()) * kMessages;
        state.counters["gmime_msgs_s"] = n / gmime.wall;
        state.counters["read_msgs_s"] = n / read.wall;
        state.counters["classify_msgs_s"] = n / classify.wall;
        state.counters["gmime_cpu_msgs_s"] = n / gmime.cpu;
        state.counters["classify_cpu_msgs_s"] = n / classify.cpu;
        state.counters["read_share"] = gmime.wall / read.wall;
        state.counters["read_cpu_share"] = gmime.cpu / read.cpu;
        state.counters["classify_share"] = gmime.wall / classify.wall;
        state.counters["classify_cpu_share"] = gmime.cpu / classify.cpu;
        state.counters["classify_system_part"] = classify.system / classify.cpu;
        // Every kind of message met its outcome (the last round's count, a check that the work is real).
        for (const auto &[outcome, count] : outcomes)
            state.counters[incoming::outcomeName(outcome)] = count;
    }
}
BENCHMARK(BM_ReadAndClassifyAgainstGMime)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
