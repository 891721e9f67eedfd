// Reading and classifying typical list mail: a few thousand generated messages of every outcome,
// read with the message reader and handled by the classifier against a list database, beside GMime
// parsing the same messages alone (the reader's floor), in the same run.
#include "entry_bench_support.h"
#include "incoming/classify/classifier.h"
#include "incoming/confirm/confirmations.h"
#include "incoming/reader/message_reader.h"

#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <string>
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

// One message of each kind in turn, addresses varying with i.
std::string message(int i) {
    const std::string who = "member" + std::to_string(i) + "@example.com";
    switch (i % 10) {
    case 0:
    case 1:
    case 2:
        return header(who, "subscribe", i) +
               "Content-Type: text/plain; charset=utf-8\r\n\r\nPlease add me.\r\n" + kQuote;
    case 3:
    case 4:
        return header(who, "Re: unsubscribe", i) +
               "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
               "quoted-printable\r\n\r\n"
               "Merci, je ne souhaite plus recevoir ces messages. Bien =E0 vous.\r\n" +
               kQuote;
    case 5:
        return header(who, "change " + who + " new" + std::to_string(i) + "@example.org", i) +
               "Content-Type: text/plain\r\n\r\nMy address changes.\r\n";
    case 6:
        return header("MAILER-DAEMON@mx.example", "Undelivered Mail Returned to Sender", i) +
               "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b\"\r\n\r\n--b\r\n"
               "Content-Type: text/plain\r\n\r\nDelivery has failed to these recipients:\r\n<" +
               who +
               ">: 550 5.1.1 unknown user\r\n--b\r\nContent-Type: message/delivery-status\r\n\r\n"
               "Reporting-MTA: dns; mx.example\r\n\r\nFinal-Recipient: rfc822; " +
               who + "\r\nAction: failed\r\nStatus: 5.1.1\r\n--b--\r\n";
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

const std::vector<std::string> &messages() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 5000; ++i)
            v.push_back(message(i));
        return v;
    }();
    return all;
}

void BM_GMimeParseAlone(benchmark::State &state) {
    incoming::initMime();
    const auto &msgs = messages();
    for (auto _ : state) {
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
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(msgs.size()));
}
BENCHMARK(BM_GMimeParseAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ReadAlone(benchmark::State &state) {
    const auto &msgs = messages();
    for (auto _ : state)
        for (const auto &bytes : msgs)
            benchmark::DoNotOptimize(incoming::readMessage(bytes, 5));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(msgs.size()));
}
BENCHMARK(BM_ReadAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ReadAndClassify(benchmark::State &state) {
    bench::TempFolder temp("mail_bench");
    const std::string home = temp.path;
    const std::string folder = home + "DB/";
    bench::createDatabase(folder);
    bench::ListSession list(home, folder);
    core::Settings &s = list.settings;
    s.Cats = {"Default", "news"};
    s.RemoveOutofOffice = s.DeleteDeliveryWarnings = s.ProcessWebForms = s.FailedMail = true;
    s.AddAddress = "join@list.example";
    incoming::PendingRequests pending(list.db.handle(), folder);
    incoming::Confirmations confirmations(
        s, list.logs, pending, [](const incoming::OutgoingNote &) { return true; },
        [] { return std::int64_t{1'800'000'000}; });
    incoming::Classifier classifier({s, list.logs, *list.ops, list.stats, &confirmations, {}});
    const auto &msgs = messages();
    for (auto _ : state) {
        // One scan pass: the change log held open and written before the database is saved.
        list.logs.beginRun();
        listdb::Transaction pass(list.db.handle());
        for (const auto &bytes : msgs) {
            auto m = incoming::currentMessageOf(incoming::readMessage(bytes, 5), s);
            benchmark::DoNotOptimize(classifier.processEntry(m));
        }
        list.logs.flushRun();
        pass.commit();
        list.logs.endRun();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(msgs.size()));
}
BENCHMARK(BM_ReadAndClassify)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
