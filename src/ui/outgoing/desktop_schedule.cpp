// The schedule timer's two questions over the core's schedules: the delay to the next batch, and
// running what is due.
#include "ui/outgoing/desktop_schedule.h"

#include "app/application.h"
#include "ui/core/tfrmmain.h"

#include <QApplication>

namespace orv::ui {

namespace {
constexpr int kBusyRetryMs = 5000;
}

void wireScheduledSending(app::Application &app, Tfrmmain &frmmain) {
    frmmain.scheduledSendDelta = [&app]() -> long long {
        try {
            return app.db.DatabaseOpen ? app.schedules().NextScheduleDelay() : 0;
        } catch (const std::exception &) {
            core::debugCaught("NextScheduleDelay", &app.logs);
            return 0;
        }
    };
    frmmain.runScheduledSend = [&app, &frmmain] {
        // The bracket keeps both timers off while the batches run and arms them afresh afterwards.
        frmmain.newformpreparation(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::string failure;
        bool busy = false;
        try {
            if (app.db.DatabaseOpen)
                app.schedules().runDue(nullptr, &busy);
        } catch (const std::exception &e) {
            failure = e.what();
        }
        QApplication::restoreOverrideCursor();
        if (!failure.empty())
            app.op.warn("An error was encountered sending your scheduled messages: \r\n" + failure);
        frmmain.newformpreparation(false);
        // Another program (`schedule run-due`) is sending batches: the due item waits for it, and the
        // timer looks again in a while instead of every quarter second.
        if (busy && frmmain.tmrSchedSend.isActive() && frmmain.tmrSchedSend.interval() < kBusyRetryMs)
            frmmain.tmrSchedSend.start(kBusyRetryMs);
    };
}

} // namespace orv::ui
