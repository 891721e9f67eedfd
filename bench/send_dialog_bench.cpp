// The send dialog on a list of 1,000,000 entries, headless (offscreen platform): from the command to
// the dialog's first paint, with the recipients of the whole list counted for its count line. The
// yardstick is the raw count of the entries table alone (the floor of the count line).
// Usage: send_dialog_bench [runs]
#include "bench_support.h"

#include "app/application.h"
#include "listdb/sql.h"
#include "ui/core/orv_application.h"
#include "ui/outgoing/tdlg_send_mail.h"

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct PaintSeen : QObject {
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TempFolder home("send_dialog");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.path + "config"));
    ui::OrvApplication qapp(argc, argv);
    bench::YesOperator op;
    app::Application app(op, home.path);
    app.openList();
    listdb::exec(app.db.handle(),
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
                 "INSERT INTO mailist (Item, Category, Name, Salutation, InsertDate) SELECT "
                 "'member' || i || '@example.com', 'group' || (i % 20), 'Member ' || i, 'Member', "
                 "'2024-05-01 10:00:00' FROM n");
    app.saveDatabase();

    // The dialog opened from the whole-list tab, then from a group selection (its count line counts
    // the group's 50,000 entries through the filter).
    auto openDialog = [&](const outgoing::ListSelection &selection, const char *expected) {
        const auto t = Clock::now();
        ui::TdlgSendMail dialog(app, selection);
        PaintSeen seen;
        dialog.installEventFilter(&seen);
        dialog.show();
        while (!seen.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double ms = msSince(t);
        if (dialog.lblcount->text() != expected) {
            std::fprintf(stderr, "unexpected count line: %s\n", dialog.lblcount->text().toUtf8().constData());
            std::exit(1);
        }
        return ms;
    };
    std::vector<double> open, group, count;
    for (int r = 0; r < runs; ++r) {
        auto t = Clock::now();
        listdb::Statement s(app.db.handle(), "SELECT count(*) FROM mailist");
        s.step();
        count.push_back(msSince(t));

        open.push_back(openDialog(ui::selectionOfMode("1", "All Database Contacts"),
                                  "Estimated: 1000000 Recipients,  250 Recip. per E-mail,  4000 E-mails"));
        group.push_back(
            openDialog(ui::selectionOfMode("2(Category = 'group3')", "Contacts from Selected Groups"),
                       "Estimated: 50000 Recipients,  250 Recip. per E-mail,  200 E-mails"));
    }
    std::printf("entries 1000000\nruns %d\nopen_whole_list_ms %.1f (first %.1f)\nopen_group_selection_ms "
                "%.1f\nraw_count_ms %.1f\n",
                runs, median(open), open.front(), median(group), median(count));
    return 0;
}
