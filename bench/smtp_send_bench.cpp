// 10,000 one-recipient e-mails over one SMTP connection to a local aiosmtpd sink through SendEmail
// (method 3: composer and libcurl, the way a sending runs), and the same composed messages over a
// second connection through the minimal raw-socket client (raw_smtp_client.h), the limit of this
// machine and sink, and a third time through the SMTP client alone. Prints the rates and the ratios
// (the goal: method 3 at 80% of the limit or better), and the CPU time each client spends per e-mail:
// the sink answers every command, so what the client spends is added to every exchange.
#include "bench_support.h"
#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "outgoing/mail/mail_send.h"
#include "raw_smtp_client.h"
#include "support/smtp_sink.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace orv;

namespace {

const int kMessages = 10000;

std::string bodyText() {
    std::string b;
    for (int i = 0; i < 12; ++i)
        b += "This is line " + std::to_string(i) +
             " of the monthly newsletter, long enough to be a real one.\n";
    return b;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main() {
    test::SinkOptions o;
    o.recordBytes = false;
    test::SmtpSink sink(o);
    bench::TempFolder home("smtp");
    core::Settings settings(home.path, home.path);
    settings.SMTPHost = "127.0.0.1";
    settings.SMTPPort = sink.port();
    settings.SMTPEmail = "owner@example.org";
    settings.SMTPName = "List Owner";
    core::Logs logs;
    bench::YesOperator op;
    core::Progress progress(op);
    outgoing::TdmMailSend mail({settings, logs, op, progress});
    std::string body = bodyText();

    // The same messages, composed beforehand, for the raw client.
    std::vector<std::string> composed;
    composed.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
        composed.push_back(
            outgoing::composeMessage(mail.buildMessage({"r" + std::to_string(i) + "@example.com"}, {}, {},
                                                       "Newsletter " + std::to_string(i), body, "", false, {},
                                                       outgoing::MailKind::Other))
                .bytes);

    // The connections stay open; the clients take turns by blocks of 500 e-mails, each round in
    // another order, so a change in the machine's load (other work shares its cores) falls on all.
    // Beside method 3 and the raw client, the SMTP client alone with the messages composed
    // beforehand tells the transport's share from the composer's.
    if (!mail.SMTPConnect())
        return std::fprintf(stderr, "connect: %s\n", mail.lastError().c_str()), 1;
    bench::RawSmtpClient raw(sink.port());
    outgoing::SmtpConfig config;
    config.host = "127.0.0.1";
    config.port = sink.port();
    outgoing::SmtpClient curlAlone(config);
    if (!curlAlone.connect().ok)
        return std::fprintf(stderr, "connect failed\n"), 1;
    std::chrono::steady_clock::duration time[3]{};
    double cpu[3]{}; // this thread's CPU time per client: what each adds to the exchange
    const int block = 500;
    for (int first = 0, round = 0; first < kMessages; first += block, ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            const int client = (turn + round) % 3;
            auto start = std::chrono::steady_clock::now();
            double cpu0 = bench::threadCpuSeconds();
            for (int i = first; i < first + block; ++i) {
                const std::string to = "r" + std::to_string(i) + "@example.com";
                if (client == 0) {
                    // Method 3 as a sending runs it: the connection held by the caller, SendEmail per e-mail.
                    if (!mail.SendEmail(false, {to}, {}, {}, "Newsletter " + std::to_string(i), body, "",
                                        false, {}, false, outgoing::MethodSMTP, false))
                        return std::fprintf(stderr, "send %d: %s\n", i, mail.lastError().c_str()), 1;
                } else if (client == 1) {
                    if (!curlAlone.send("owner@example.org", {to}, composed[i]).ok)
                        return std::fprintf(stderr, "send %d failed\n", i), 1;
                } else {
                    raw.send("owner@example.org", {to}, composed[i]);
                }
            }
            time[client] += std::chrono::steady_clock::now() - start;
            cpu[client] += bench::threadCpuSeconds() - cpu0;
        }
    }
    long connections = mail.smtpClient()->connectionsOpened();
    mail.SMTPDisconnect();
    curlAlone.disconnect();
    double method3 = seconds(time[0]), curlSeconds = seconds(time[1]), rawSeconds = seconds(time[2]);
    if (!sink.waitForMessages(3 * kMessages, 60000))
        return std::fprintf(stderr, "the sink received %zu messages\n", sink.messageCount()), 1;

    std::printf("messages: %d each way, %zu bytes per message\n", kMessages, composed[0].size());
    std::printf("SendEmail method 3: %.2f s, %.0f msgs/s, %ld connection(s)\n", method3, kMessages / method3,
                connections);
    std::printf("SMTP client alone:  %.2f s, %.0f msgs/s (messages composed beforehand)\n", curlSeconds,
                kMessages / curlSeconds);
    std::printf("raw-socket client:  %.2f s, %.0f msgs/s\n", rawSeconds, kMessages / rawSeconds);
    std::printf("client CPU per message: method 3 %.0f us, SMTP client alone %.0f us, raw %.0f us\n",
                cpu[0] * 1e6 / kMessages, cpu[1] * 1e6 / kMessages, cpu[2] * 1e6 / kMessages);
    std::printf("method 3 / limit:   %.0f%%\n", 100.0 * rawSeconds / method3);
    std::printf("client alone / limit: %.0f%%\n", 100.0 * rawSeconds / curlSeconds);
    return 0;
}
