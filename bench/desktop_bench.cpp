// The desktop on a list of 1,000,000 entries, headless (offscreen platform), each run in a fresh
// process: program start to the first paint of the whole-list tab, a jump to the end of the grid and
// sorts by other columns each to their repaint, a jump to the end right after a sort (to its repaint,
// and to the repaint with the last rows filled in), a search to its hits painted, and the peak
// memory; raw_top_n_company_ms is the engine alone doing the first rows of the Company order (the
// floor). With --postgres the list is kept on a private PostgreSQL server on 127.0.0.1 (the tests'
// fixture, started here), opened through DBPath as an operator's list on a server is.
// Usage: desktop_bench [--postgres] [runs]  (the child mode `--run HOME` is used by the benchmark itself).
#include "bench_support.h"

#include "app/application.h"
#include "listdb/pg_connection.h"
#include "listdb/pg_schema.h"
#include "listdb/sql.h"
#include "support/no_session_bus.h"
#include "support/postgres.h"
#include "ui/core/orv_application.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/views/list_view_panel.h"
#include "ui/views/record_model.h"
#include "ui/views/search_panel.h"
#include "ui/views/tdx_grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest/QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

long statusKiB(const char *field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

// Counts the paints of the grid's rows.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until the grid has painted again; a step that never repaints ends the run.
void untilPainted(PaintCounter &counter) {
    const int before = counter.paints;
    const auto start = Clock::now();
    while (counter.paints == before) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (msSince(start) > 30000) {
            std::fprintf(stderr, "no repaint within 30 s\n");
            std::_Exit(1);
        }
    }
}

// The entries of the list: the same on either engine.
const char *kEntries = "INSERT INTO mailist (\"Item\", \"Category\", \"Bounces\", \"Name\", \"Salutation\", "
                       "\"Surname\", \"Company\", \"City\", \"Country\", \"SendRights\", \"NewUser\", "
                       "\"Tagged\", \"SearchHit\", \"InsertDate\") SELECT "
                       "'member' || (i * 7919 % 1000000) || '@example.com', 'group' || (i % 20), i % 7, "
                       "'Member ' || (i * 7919 % 1000000) || CASE WHEN i % 5000 = 0 THEN ' Smithson' ELSE "
                       "' Jones' END, 'Member', 'Jones', CASE WHEN i % 3 = 0 THEN 'Acme, Inc.' ELSE '' END, "
                       "'Wellington', 'NZ', true, false, false, false, '2024-05-01 10:00:00' FROM n";

// The home with its list of 1,000,000 entries, left on the whole-list tab: in the home's DB folder,
// or on the server at postgresUri (with the password, which the opening moves to the home's secrets).
void buildHome(const std::string &home, const std::string &postgresUri) {
    bench::YesOperator op;
    app::Application app(op, home);
    if (!postgresUri.empty()) {
        {
            listdb::PgConnection c(postgresUri, "");
            listdb::createPgSchema(c);
            c.run(std::string("WITH n(i) AS (SELECT generate_series(0::bigint, 999999)) ") + kEntries);
            c.run("VACUUM ANALYZE mailist");
        }
        app.openDatabase(postgresUri);
        if (!app.db.DatabaseOpen) {
            std::fprintf(stderr, "the list on the server did not open\n");
            std::exit(1);
        }
    } else {
        app.openList(); // creates the database in the home's DB folder
        listdb::exec(app.db.handle(),
                     std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                 "999999) ") +
                         kEntries);
    }
    app.settings.CurrentMode = "1";
    app.settings.ShownBigDBWarning = true; // the advice is asked once; a returning user has seen it
    app.saveSettings();
    app.saveDatabase();
}

// One start of the desktop, measured from the top of main; prints "name value" lines.
int runOnce(const std::string &home, bool postgres, int argc, char **argv, Clock::time_point start) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "config")); // the layout store
    ui::OrvApplication qapp(argc, argv);
    QApplication::setOrganizationName("Tamberlyn");
    QApplication::setApplicationName("Orvantis");
    bench::YesOperator op;
    app::Application app(op, home);
    ui::Tfrmmain frmmain(app);
    frmmain.resize(1200, 800);
    ui::TdxDBGrid &grid = *frmmain.listView->dxDBGrid1;
    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    std::printf("window_made_ms %.1f\n", msSince(start));
    ui::startMainWindow(app, frmmain);
    std::printf("started_ms %.1f\n", msSince(start));
    untilPainted(counter);
    std::printf("first_paint_ms %.1f\n", msSince(start));
    std::printf("rows %d\n", grid.model()->rowCount());
    const long afterStart = statusKiB("VmHWM:");

    grid.setFocus();
    auto timed = [&](const char *name, const std::function<void()> &act) {
        const auto t = Clock::now();
        act();
        untilPainted(counter);
        std::printf("%s_ms %.1f\n", name, msSince(t));
    };
    timed("jump_to_end", [&] { QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier); });
    auto clickHeader = [&](const char *field) {
        const int column = grid.records()->columnOf(field);
        emit grid.horizontalHeader()->sectionClicked(column);
    };
    timed("sort_full_name", [&] { clickHeader("Name"); });
    timed("sort_full_name_descending", [&] { clickHeader("Name"); });
    timed("sort_group", [&] { clickHeader("Category"); });
    timed("sort_company", [&] { clickHeader("Company"); });
    // The last rows of the new order, most likely before every position is known, from the first
    // row as the operator would have clicked it.
    grid.setCurrentIndex(grid.model()->index(0, 0));
    QCoreApplication::processEvents();
    const auto jumped = Clock::now();
    timed("jump_to_end_after_sort", [&] { QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier); });
    if (!postgres) {
        // The last rows shown empty by the jump are filled in when the worker hands them over: from
        // the key press to the repaint with the last row's text.
        const int last = grid.model()->rowCount() - 1;
        bool filled = !grid.model()->data(grid.model()->index(last, 0)).toString().isEmpty();
        int paintsAtFill = counter.paints;
        const auto fill = QObject::connect(grid.model(), &QAbstractItemModel::dataChanged,
                                           [&](const QModelIndex &top, const QModelIndex &bottom) {
                                               if (!filled && top.row() <= last && bottom.row() >= last) {
                                                   filled = true;
                                                   paintsAtFill = counter.paints;
                                               }
                                           });
        while (!filled || counter.paints == paintsAtFill) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (msSince(jumped) > 30000) {
                std::fprintf(stderr, "the last rows were not filled in within 30 s\n");
                std::_Exit(1);
            }
        }
        QObject::disconnect(fill);
        std::printf("end_rows_filled_after_sort_ms %.1f\n", msSince(jumped));
    }
    timed("jump_to_start", [&] { QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier); });
    // The engine's floor for the Company sort in the same process and moment: one top-N query on the
    // program's connection, no desktop around it.
    if (!postgres) {
        const auto t = Clock::now();
        listdb::Statement st(app.db.handle(), "SELECT \"Index\" FROM mailist ORDER BY \"Company\" COLLATE "
                                              "NOCASE, \"Index\" LIMIT 1024");
        while (st.step()) {
        }
        std::printf("raw_top_n_company_ms %.1f\n", msSince(t));
    }

    frmmain.listView->tbcDatabase->setCurrentIndex(3);
    QCoreApplication::processEvents();
    ui::TpnlSearch &search = *frmmain.listView->pnlSearch;
    search.cmbSearchField->setCurrentText("Full Name");
    search.edtSearchtext->setText("smithson");
    timed("search_hits_shown", [&] { search.btnSearch->click(); });
    std::printf("hits %d\n", grid.model()->rowCount());
    std::printf("peak_after_start_mib %.1f\n", afterStart / 1024.0);
    std::printf("peak_mib %.1f\n", statusKiB("VmHWM:") / 1024.0);
    std::fflush(stdout);
    // Leaves without saving: every run starts from the same home.
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv) {
    const auto start = Clock::now();
    if (argc >= 3 && std::string(argv[1]) == "--run")
        return runOnce(argv[2], argc >= 4 && std::string(argv[3]) == "--postgres", argc, argv, start);

    const bool postgres = argc >= 2 && std::string(argv[1]) == "--postgres";
    // No benchmark reaches the user's keyring: the list's password goes to the home's secrets file.
    if (postgres)
        test::leaveTheUsersSessionBus();
    const int runs = argc >= 2 + postgres ? std::max(1, std::atoi(argv[1 + postgres])) : 3;
    bench::TempFolder home("desktop_bench");
    std::string uri;
    if (postgres) {
        const std::string plain = test::sharedPostgres().newDatabase();
        uri = test::sharedPostgres().uriWithPassword(plain.substr(plain.rfind('/') + 1));
    }
    std::printf("building a list of 1,000,000 entries%s...\n", postgres ? " on PostgreSQL" : "");
    buildHome(home.path, uri);
    ::sync();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::map<std::string, std::vector<double>> figures;
    for (int r = 0; r < runs; ++r) {
        const std::string command = self + " --run " + home.path + (postgres ? " --postgres" : "");
        FILE *child = popen(command.c_str(), "r");
        if (!child)
            return 1;
        char line[256];
        while (std::fgets(line, sizeof line, child)) {
            std::istringstream in(line);
            std::string name;
            double value = 0;
            if (in >> name >> value)
                figures[name].push_back(value);
        }
        if (pclose(child) != 0) {
            std::fprintf(stderr, "run %d failed\n", r + 1);
            return 1;
        }
    }
    std::printf("%-28s %10s %10s %10s   (%d runs)\n", "figure", "min", "median", "max", runs);
    for (auto &[name, values] : figures) {
        std::sort(values.begin(), values.end());
        std::printf("%-28s %10.1f %10.1f %10.1f\n", name.c_str(), values.front(), values[values.size() / 2],
                    values.back());
    }
    return 0;
}
