// The desktop's application object: the application-wide handlers of the main window. AppException
// catches what escapes an event handler (debug-logged and shown; the program runs on), and every
// hint wider than 370 pixels is wrapped at that width.
#pragma once

#include "core/logs.h"
#include "core/operator.h"

#include <QApplication>

namespace orv::ui {

class OrvApplication : public QApplication {
public:
    OrvApplication(int &argc, char **argv);

    // Set once the program's parts exist; before that an escaped exception is only shown.
    core::Logs *logs = nullptr;
    core::Operator *op = nullptr;

    bool notify(QObject *receiver, QEvent *event) override;
    void AppException(const char *message);
};

// DoShowHint: the hint as shown, wrapped at 370 pixels of the font when it is wider.
QString wrappedHint(const QString &hint, const QFont &font);

} // namespace orv::ui
