// The desktop's folder scan over the scan command object, each pass in its scan window.
#include "ui/core/desktop_scan.h"

#include "app/application.h"
#include "app/scan_command.h"
#include "ui/core/tfrmmain.h"
#include "ui/incoming/event_loop_waiter.h"
#include "ui/incoming/tdlg_get_ol_folder.h"
#include "ui/incoming/tfrm_extractentries.h"
#include "ui/views/info_page.h"

#include <QStatusBar>

namespace orv::ui {

void wireFolderScan(app::Application &app, Tfrmmain &frmmain) {
    frmmain.runFolderScan = [&app, &frmmain] {
        if (!app.db.DatabaseOpen || !app.entries) {
            frmmain.CommenceTimer();
            return;
        }
        // A command per scan: it holds the open list's recipient cache and journal, and another
        // list may have been opened since the last scan.
        app::ScanCommand command(app);
        // The store is read on a thread of its own: the window paints and takes the "x" meanwhile,
        // while the list is written here, on the window's thread, as everywhere else.
        EventLoopWaiter waiter;
        command.storeWaiter = &waiter;
        TfrmExtractentries window(&frmmain);
        QObject::connect(&window, &TfrmExtractentries::cancelPressed, &window,
                         [&command] { command.SpeedButton1Click(); });
        command.newformpreparation = [&frmmain](bool opening) { frmmain.newformpreparation(opening); };
        command.UpdateInfoDisplay = [&frmmain] { frmmain.pnlInfo->UpdateInfoDisplay(); };
        int number = 0; // of the message in hand in its pass
        command.windowShown = [&](const app::ScanWindow &pass) {
            number = 0;
            window.showPass(pass.label);
        };
        window.gaugeDrawn = [&frmmain](int percent) { frmmain.showStatusGauge(true, percent); };
        command.gauge = [&window](int percent) { window.setGauge(percent); };
        command.current = [&](const incoming::CurrentMessage &m) {
            window.showMessage(++number, m.edtsubject);
        };
        command.windowClosed = [&] {
            window.endPass();
            frmmain.showStatusGauge(false, 0);
        };
        command.chooseMoveFolder = [&]() -> std::optional<std::string> {
            std::string chosen = GetOutlookFolder(
                app.settings, app.op, app.progress,
                "Please select the folder to move processed messages to:", app.settings.MoveFolder, &frmmain);
            if (chosen.empty())
                return std::nullopt;
            return chosen;
        };
        const QString summary = QString::fromStdString(app::scanSummary(command.btngetoutlookClick()));
        if (!summary.isEmpty()) {
            frmmain.statusBar()->showMessage(summary);
            frmmain.pnlInfo->showLastScan(summary);
        }
    };
}

} // namespace orv::ui
