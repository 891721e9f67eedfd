// The desktop's mail-store windows, headless (offscreen platform), on a loaded or quiet machine alike:
// - chooser: the folder chooser over a private Dovecot holding 500 folders at its first level, from
//   opening the store to the first level shown (goal: under 1 s);
// - scan: the desktop's scan of 10,000 Maildir list messages (scan window, store on its own thread)
//   against the whole `orvantis scan` process on the same messages, in alternating rounds, each desktop
//   round in a fresh process, its start-up and its scan from the menu timed apart; the scan window's
//   repaints counted (goal: within 10 % of the command line, the window repainted at least 5 times a
//   second);
// - harvest: the senders of a 10,000-message IMAP folder, as the harvest dialog's OK runs it (goal:
//   under 10 s).
// Usage: scan_window_bench [chooser|scan|harvest]... (all three without arguments; `--desktop HOME` is
// the child mode of the scan rounds).
#include "bench_support.h"
#include "scan_bench_support.h"

#include "app/application.h"
#include "incoming/harvest/address_harvest.h"
#include "store/maildir_store.h"
#include "store/threaded_store.h"
#include "support/dovecot.h"
#include "ui/core/orv_application.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/incoming/event_loop_waiter.h"
#include "ui/incoming/ol_folder_tree.h"
#include "ui/incoming/tdlg_get_ol_folder.h"
#include "ui/incoming/tfrm_extractentries.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Lets the window's events run where the desktop's operator does.
struct PumpingOperator : bench::YesOperator {
    bool pumpEvents() override {
        QApplication::processEvents();
        return false;
    }
};

void useImap(core::Settings &s, const test::Dovecot &imap) {
    s.MailStore.Type = core::MailStoreType::Imap;
    s.MailStore.Host = "127.0.0.1";
    s.MailStore.Port = imap.tlsPort();
    s.MailStore.Security = core::MailStoreSecurity::Tls;
    s.MailStore.User = test::Dovecot::user();
    s.MailStore.CAFile = imap.caFile();
    s.MailStorePassword = test::Dovecot::password();
}

void chooser() {
    test::Dovecot imap;
    for (int i = 0; i < 500; ++i)
        imap.deliver("Folder" + std::to_string(1000 + i), bench::scanMessage(i, "chooser"));
    bench::TempFolder home("scan_window_chooser");
    core::Settings settings(home.path, home.path + "Config/");
    useImap(settings, imap);
    bench::YesOperator op;
    core::Progress progress(op);
    for (int run = 0; run < 5; ++run) {
        const auto bare = Clock::now();
        auto direct = store::openMailStore(settings);
        direct->folderExists("INBOX");
        const double connected = msSince(bare);
        const size_t listed = direct->folders().size();
        std::printf(
            "chooser: the store alone (%s): connected in %.0f ms, %zu folders listed in %.0f ms more\n",
            run ? "warm" : "the server's first listing", connected, listed, msSince(bare) - connected);
        const auto start = Clock::now();
        ui::EventLoopWaiter waiter;
        store::ThreadedStore store(store::openMailStore(settings), waiter);
        ui::TdlgGetOLFolder dialog(store, settings.MailStore.Name, op, progress, "Choose a folder");
        dialog.show();
        dialog.fillTree();
        QTreeWidgetItem *top = dialog.trvOLFolders->topLevelItem(0);
        const int shown = top ? top->childCount() : 0;
        std::printf("chooser: first level of %d folders shown in %.0f ms\n", shown, msSince(start));
    }
}

// The list home both front ends scan: Maildir "Lists", handled messages moved to "Done".
void prepareHome(const std::string &home) {
    bench::YesOperator op;
    app::Application app(op, home);
    app.startUp();
    core::Settings &s = app.settings;
    s.MailStore.Path = home + "Mail/";
    s.RemoveOutofOffice = s.FailedMail = true;
    s.ConfirmRequests = 0;
    s.MailingListFolder = "Mail//Lists";
    s.AfterProcess = core::AfterProcessAction::Move;
    s.MoveFolder = "Mail//Done";
    app.saveSettings();
    app.saveDatabase();
    store::MaildirStore store(home + "Mail/");
    store.createFolder("", "Lists");
    store.createFolder("", "Done");
}

void deliverRound(const std::string &home, int round, int n) {
    store::MaildirStore store(home + "Mail/");
    for (int i = 0; i < n; ++i)
        std::ofstream(store.folderPath("Lists") + "new/" + std::to_string(1700000000 + i) + ".R" +
                      std::to_string(round) + ".bench")
            << bench::scanMessage(round * n + i, "win");
}

// Runs a program to its end; its wall time in ms, its standard output in out.
double runProcess(std::vector<std::string> args, std::string &out) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return -1;
    const auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 1);
        ::close(pipeFd[0]);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFd[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(got));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return msSince(start);
}

// Counts the paints of the scan window (any of its controls) and the longest wait between two.
struct GaugePaints : QObject {
    int paints = 0;
    double longestGapMs = 0;
    Clock::time_point last = Clock::now();
    bool eventFilter(QObject *watched, QEvent *e) override {
        auto *widget = e->type() == QEvent::Paint ? qobject_cast<QWidget *>(watched) : nullptr;
        if (widget && qobject_cast<ui::TfrmExtractentries *>(widget->window())) {
            longestGapMs = std::max(longestGapMs, msSince(last));
            last = Clock::now();
            ++paints;
        }
        return false;
    }
};

// The child of a desktop round: the main window over the home, its scan command triggered. Prints the
// start-up (from the top of main to the main window shown with its list) and the scan from the menu.
int desktopRound(const std::string &home, Clock::time_point processStart) {
    PumpingOperator op;
    app::Application app(op, home);
    ui::Tfrmmain frmmain(app);
    ui::startMainWindow(app, frmmain);
    QApplication::processEvents(); // the first paint
    const double startUp = msSince(processStart);
    GaugePaints counter;
    qApp->installEventFilter(&counter);
    const auto start = Clock::now();
    counter.last = start;
    frmmain.findChild<QAction *>("btngetoutlookClick")->trigger();
    const double ms = msSince(start);
    std::printf("%.1f %d %.1f %.1f\n", ms, counter.paints, counter.longestGapMs, startUp);
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void scan(const char *self) {
    bench::TempFolder temp("scan_window_bench");
    prepareHome(temp.path);
    const int n = 10000;
    std::vector<double> cli, desktop, whole, startUps;
    for (int round = 0; round < 6; ++round) {
        deliverRound(temp.path, round, n);
        std::string out;
        if (round % 2 == 0) {
            cli.push_back(runProcess({ORV_BINARY, "--home", temp.path, "scan"}, out));
            std::printf("scan: orvantis scan %.0f ms\n", cli.back());
        } else {
            whole.push_back(runProcess({self, "--desktop", temp.path}, out));
            double ms = 0, gap = 0, startUp = 0;
            int paints = 0;
            std::sscanf(out.c_str(), "%lf %d %lf %lf", &ms, &paints, &gap, &startUp);
            desktop.push_back(ms);
            startUps.push_back(startUp);
            std::printf(
                "scan: desktop process %.0f ms: start-up %.0f ms, scan from the menu %.0f ms, %d paints "
                "of the scan window (%.1f a second), longest gap %.0f ms\n",
                whole.back(), startUp, ms, paints, paints * 1000.0 / std::max(ms, 1.0), gap);
        }
    }
    std::printf("scan: medians: orvantis scan %.0f ms; desktop scan from the menu %.0f ms (%.2fx), desktop "
                "process %.0f ms (%.2fx) of which start-up %.0f ms\n",
                median(cli), median(desktop), median(desktop) / median(cli), median(whole),
                median(whole) / median(cli), median(startUps));
}

void harvest() {
    test::Dovecot imap;
    const int n = 10000;
    for (int i = 0; i < n; ++i)
        imap.deliver("Lists", bench::scanMessage(i, "harvest"));
    bench::TempFolder home("scan_window_harvest");
    core::Settings settings(home.path, home.path + "Config/");
    useImap(settings, imap);
    core::Logs logs;
    bench::YesOperator op;
    core::Progress progress(op);
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        ui::EventLoopWaiter waiter;
        store::ThreadedStore store(store::openMailStore(settings), waiter);
        incoming::AddressHarvest h({settings, logs, op, progress, &store});
        const bool ok = h.harvestFolders("Mail//Lists", false);
        std::printf("harvest: %d messages, %zu lines, %s in %.0f ms\n", n, h.memin.size(),
                    ok ? "done" : "FAILED", msSince(start));
    }
}

} // namespace

int main(int argc, char **argv) {
    const auto processStart = Clock::now();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TempFolder config("scan_window_bench_config");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path));
    static int qtArgc = 1;
    ui::OrvApplication qapp(qtArgc, argv);
    if (argc == 3 && std::string(argv[1]) == "--desktop")
        return desktopRound(argv[2], processStart);
    std::vector<std::string> parts(argv + 1, argv + argc);
    if (parts.empty())
        parts = {"chooser", "scan", "harvest"};
    for (const std::string &part : parts) {
        if (part == "chooser")
            chooser();
        else if (part == "scan")
            scan(argv[0]);
        else if (part == "harvest")
            harvest();
    }
    return 0;
}
