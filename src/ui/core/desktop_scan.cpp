// The desktop's folder scan over the scan command object.
#include "ui/core/desktop_scan.h"

#include "app/application.h"
#include "app/scan_command.h"
#include "ui/core/tfrmmain.h"
#include "ui/views/info_page.h"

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
        command.newformpreparation = [&frmmain](bool opening) { frmmain.newformpreparation(opening); };
        command.UpdateInfoDisplay = [&frmmain] { frmmain.pnlInfo->UpdateInfoDisplay(); };
        command.windowShown = [&frmmain](const app::ScanWindow &) { frmmain.showStatusGauge(true, 0); };
        command.gauge = [&frmmain](int percent) { frmmain.showStatusGauge(true, percent); };
        command.windowClosed = [&frmmain] { frmmain.showStatusGauge(false, 0); };
        command.btngetoutlookClick();
    };
}

} // namespace orv::ui
