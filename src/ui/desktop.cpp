// Start-up in the desktop's order: the application object, the main window, the splash, the database
// (with its questions), then the window shown and its FormShow steps.
#include "ui/desktop.h"

#include "app/application.h"
#include "ui/core/desktop_scan.h"
#include "ui/core/layout_store.h"
#include "ui/core/orv_application.h"
#include "ui/core/qt_operator.h"
#include "ui/core/single_instance.h"
#include "ui/core/tdlg_splash.h"
#include "ui/core/tfrmmain.h"
#include "ui/incoming/desktop_harvest.h"
#include "ui/outgoing/desktop_schedule.h"
#include "ui/setup/tdlg_setup_wizard.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <iostream>

namespace orv::ui {

int runDesktop(const std::string &home, bool homeGiven, int argc, char **argv) {
    static int qtArgc = argc; // QApplication keeps a reference to it
    OrvApplication qapp(qtArgc, argv);
    QApplication::setApplicationName("Orvantis");
    QApplication::setOrganizationName("Tamberlyn");
    placeLayoutStore(home, homeGiven);
    // The program's own icon: the theme's (installed with the program), else the one beside it.
    QApplication::setWindowIcon(
        QIcon::fromTheme("orvantis", QIcon(QCoreApplication::applicationDirPath() +
                                           "/../share/icons/hicolor/scalable/apps/orvantis.svg")));

    SingleInstance instance(QString::fromStdString(home));
    if (instance.handOver(QApplication::arguments())) {
        std::cout << "Orvantis is already running; its window has been brought to the front.\n";
        return 0;
    }

    QtOperator op;
    app::Application app(op, home);
    qapp.logs = &app.logs;
    qapp.op = &op;
    Tfrmmain frmmain(app, &op);
    QPointer<TdlgSplash> splash = new TdlgSplash;
    splash->show();
    QApplication::processEvents();
    auto hideSplash = [&splash] { delete splash; };
    op.beforeModal = hideSplash;
    frmmain.HideSplashScreen = hideSplash;
    app.db.HideSplashScreen.add(hideSplash);
    instance.onSecondStart = [&frmmain](const QStringList &) { frmmain.bringToFront(); };
    wireSetUpWizard(app, &frmmain, setup::UserFolders::fromEnvironment());

    startMainWindow(app, frmmain);
    return qapp.exec();
}

void startMainWindow(app::Application &app, Tfrmmain &frmmain) {
    app.startUp();
    wireScheduledSending(app, frmmain);
    wireFolderScan(app, frmmain);
    wireHarvests(app, frmmain);
    frmmain.show();
    frmmain.FormShow();
    app.offerInterruptedSending();
}

} // namespace orv::ui
