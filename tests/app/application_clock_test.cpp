// The application's one clock reaches every "now" of a request: the entry's insert date, the day its
// statistics count on, and the change log's time stamp.
#include "app/application.h"
#include "core/clock.h"
#include "listdb/entry_operations.h"
#include "listdb/sql.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

// Dates and time stamps are local time: the test reads them in UTC.
static const int kUtc = (setenv("TZ", "UTC", 1), tzset(), 0);

TEST(Application, OneClockForEntriesStatisticsAndTheChangeLog) {
    TempDir home;
    ScriptedOperator op;
    core::FixedClock clock(1772355907); // 2026-03-01 09:05:07 UTC
    app::Application app(op, home.path(), clock);
    op.expect(BoxKind::Information, Buttons::YesNo, "A database cannot be located in the directory, ",
              Answer::Yes, true);
    ASSERT_EQ(app.openEntries(), app::Application::ListOpened::Opened);
    app.settings.MaintainLog = true;
    app.logs.setMaintainLog(true);

    listdb::EntryRequest r;
    r.Email = "ann@example.com";
    r.CountStats = true;
    app.entries->insertentry(r);
    op.verifyDone();

    auto text = [&](const char *sql) {
        listdb::Statement q(app.db.handle(), sql);
        return q.step() ? q.getText(0) : std::string("<none>");
    };
    EXPECT_EQ(text("SELECT substr(InsertDate, 1, 10) FROM mailist"), "2026-03-01");
    EXPECT_EQ(text("SELECT substr(Date, 1, 10) FROM mailstat WHERE Subscribes = 1"), "2026-03-01");
    auto log = home.lines(app.db.folder().substr(home.path().size()) + "log.txt");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].substr(0, 24), "2026-03-01 09:05:07  -  ") << log[0];
}
