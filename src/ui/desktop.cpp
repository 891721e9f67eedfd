// Start-up in the desktop's order: the application object, the main window, the splash, the database
// (with its questions), then the window shown and its FormShow steps.
#include "ui/desktop.h"

#include "app/application.h"
#include "listdb/open_database.h"
#include "ui/core/qt_operator.h"
#include "ui/core/single_instance.h"
#include "ui/core/tdlg_splash.h"
#include "ui/core/tfrmmain.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <iostream>

namespace orv::ui {

namespace {
// AppException: an exception that escapes an event handler is written to the debug log and shown;
// the program keeps running.
class OrvApplication : public QApplication {
public:
    OrvApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    core::Logs *logs = nullptr;

    bool notify(QObject *receiver, QEvent *event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const core::OperatorAbort &e) {
            AppException(e.what());
        } catch (const std::exception &e) {
            AppException(e.what());
        }
        return false;
    }

private:
    void AppException(const char *message) {
        if (logs)
            logs->debug("AppException", message);
        QMessageBox::critical(activeWindow(), "Orvantis", QString::fromUtf8(message));
    }
};
} // namespace

int runDesktop(const std::string &home, int argc, char **argv) {
    static int qtArgc = argc; // QApplication keeps a reference to it
    OrvApplication qapp(qtArgc, argv);
    QApplication::setApplicationName("Orvantis");
    QApplication::setOrganizationName("Tamberlyn");

    SingleInstance instance(QString::fromStdString(home));
    if (instance.handOver(QApplication::arguments())) {
        std::cout << "Orvantis is already running; its window has been brought to the front.\n";
        return 0;
    }

    QtOperator op;
    app::Application app(op, home);
    qapp.logs = &app.logs;
    Tfrmmain frmmain(app, &op);
    QPointer<TdlgSplash> splash = new TdlgSplash;
    splash->show();
    QApplication::processEvents();
    auto hideSplash = [&splash] { delete splash; };
    op.beforeModal = hideSplash;
    frmmain.HideSplashScreen = hideSplash;
    app.db.HideSplashScreen.add(hideSplash);
    instance.onSecondStart = [&frmmain](const QStringList &) { frmmain.bringToFront(); };

    startMainWindow(app, frmmain);
    return qapp.exec();
}

void startMainWindow(app::Application &app, Tfrmmain &frmmain) {
    listdb::dmMLCreate(app.db, app.services);
    if (app.db.DatabaseOpen)
        app.logs.setDatabaseFolder(app.db.folder());
    frmmain.show();
    frmmain.FormShow();
}

} // namespace orv::ui
