// The desktop's send windows on the offscreen platform. `count`: a list of 1,000,000 entries, the
// recipients dialog opened on "Send to all entries" until its estimate shows (the engine's own
// count(*) printed as the floor). `send [rounds]`: the same message to 2,000 recipients, one e-mail
// each, over SMTP to the tests' aiosmtpd sink, through the send use case with the desktop's operator
// (progress window, its pumping, the SMTP waits handed back) and with the command line's operator
// (what `orvantis send` runs), taking turns; prints each rate and the desktop's share, and this
// process's processor time per e-mail (the sink's own work left out: the part a loaded machine
// blurs least).
// Usage: send_windows_bench count | send [rounds]
#include "bench_support.h"
#include "entry_bench_support.h"

#include "app/application.h"
#include "app/send_message.h"
#include "cli/cli_operator.h"
#include "listdb/filtered_entries.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"
#include "ui/core/qt_operator.h"
#include "ui/outgoing/tdlg_add_recip.h"

#include <QApplication>
#include <QSignalSpy>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// User and system time of this process (every thread) so far, in milliseconds.
double processorMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// The desktop's operator with the closing summary answered (the run's windows stay the real ones).
class DesktopOperator : public ui::QtOperator {
public:
    core::Answer messageBox(core::BoxKind, core::Buttons, const std::string &) override {
        return core::Answer::Ok;
    }
};

int count() {
    test::TempDir home;
    const std::string folder = home.path() + "DB/";
    bench::createDatabase(folder);
    bench::fillEntries(folder, 1000000, [](int i) {
        return std::pair{"member" + std::to_string(i) + "@example.com",
                         std::string(i % 10 ? "news" : "staff")};
    });
    bench::YesOperator op;
    app::Application app(op, home.path());
    if (!app.openDatabase(folder)) {
        std::fprintf(stderr, "the list did not open\n");
        return 1;
    }
    for (int round = 0; round < 3; ++round) {
        auto t = Clock::now();
        const auto floor = listdb::countEntries(app.db.handle(), {});
        const double floorMs = msSince(t);
        app::RecipientChoice choice;
        t = Clock::now();
        ui::TdlgAddRecip dialog(app, choice);
        dialog.show();
        QSignalSpy spy(&dialog, &ui::TdlgAddRecip::counted);
        if (!dialog.estimate() && !spy.wait(30000)) {
            std::fprintf(stderr, "no count within 30 s\n");
            return 1;
        }
        std::printf(
            "round %d: all entries, estimate %lld shown after %.1f ms (count(*) alone %.1f ms, %lld)\n",
            round + 1, static_cast<long long>(*dialog.estimate()), msSince(t), floorMs,
            static_cast<long long>(floor));
        // The list view's group selection: a filter the engine counts row by row.
        t = Clock::now();
        dialog.setSelection({core::TabGroups, "Category = 'staff'", "Contacts from Selected Groups"});
        if (!dialog.estimate() && !spy.wait(30000)) {
            std::fprintf(stderr, "no count within 30 s\n");
            return 1;
        }
        std::printf("round %d: selected group, estimate %lld shown after %.1f ms\n", round + 1,
                    static_cast<long long>(*dialog.estimate()), msSince(t));
    }
    return 0;
}

struct Rate {
    double perSecond = 0;    // e-mails a second
    double cpuMsPerMail = 0; // this process's processor time per e-mail
};

// One sending of the message to every entry.
Rate sendOnce(core::Operator &op, const std::string &homePath) {
    app::Application app(op, homePath);
    if (app.openEntries() != app::Application::ListOpened::Opened)
        return {};
    app::SendRequest r;
    r.draft.subject = "News";
    r.draft.editorText = "The news of the week.\n";
    r.recipients.mode = outgoing::RecipientMode::All;
    const auto t = Clock::now();
    const double cpu = processorMs();
    const app::SendResult result = app::sendMessage(app, r);
    const double s = msSince(t) / 1000;
    if (!result.ok || result.counts.sent <= 0)
        return {};
    const auto sent = static_cast<double>(result.counts.sent);
    return {sent / s, (processorMs() - cpu) / sent};
}

int send(int rounds) {
    test::SinkOptions options;
    options.recordBytes = false;
    test::SmtpSink sink(options);
    test::TempDir home;
    const std::string folder = home.path() + "DB/";
    bench::createDatabase(folder);
    bench::fillEntries(folder, 2000, [](int i) {
        return std::pair{"r" + std::to_string(i) + "@example.com", std::string("news")};
    });
    {
        bench::YesOperator op;
        app::Application app(op, home.path());
        app.openDatabase(folder);
        app.settings.SMTPEmail = "owner@example.org";
        app.settings.SMTPHost = "127.0.0.1";
        app.settings.SMTPPort = sink.port();
        app.settings.Check4InternetConnection = false;
        app.settings.EmailMethod = 3;
        app.settings.MessageRecipientCount = 1;
        app.saveSettings();
        app.saveList();
    }
    std::vector<double> desktop, cli, desktopCpu, cliCpu;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool desktopTurn = (round + turn) % 2 == 0;
            Rate rate;
            if (desktopTurn) {
                DesktopOperator op;
                rate = sendOnce(op, home.path());
            } else {
                cli::CliOperator op(cli::AnswerMode::Yes, cli::Terminal{});
                rate = sendOnce(op, home.path());
            }
            (desktopTurn ? desktop : cli).push_back(rate.perSecond);
            (desktopTurn ? desktopCpu : cliCpu).push_back(rate.cpuMsPerMail);
            std::printf("round %d %s: %.0f e-mails/s, %.3f ms of processor time each\n", round + 1,
                        desktopTurn ? "desktop" : "command line", rate.perSecond, rate.cpuMsPerMail);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double share = median(cli) > 0 ? 100 * median(desktop) / median(cli) : 0;
    std::printf("median desktop %.0f/s, command line %.0f/s: desktop at %.0f%% of the command line "
                "(goal at least 90%%: %s)\n",
                median(desktop), median(cli), share, share >= 90 ? "met" : "not met");
    std::printf("processor time per e-mail (medians): desktop %.3f ms, command line %.3f ms (%.0f%%)\n",
                median(desktopCpu), median(cliCpu), 100 * median(desktopCpu) / median(cliCpu));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "count")
        return count();
    if (mode == "send")
        return send(argc > 2 ? std::atoi(argv[2]) : 3);
    std::fprintf(stderr, "usage: send_windows_bench count | send [rounds]\n");
    return 2;
}
