// Application-wide exception and hint handling.
#include "ui/core/orv_application.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMessageBox>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace orv::ui {

namespace {
// In pixels of the tooltip font, as measured by horizontalAdvance below.
constexpr int kHintWidth = 370;
}

OrvApplication::OrvApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool OrvApplication::notify(QObject *receiver, QEvent *event) {
    try {
        if (event->type() == QEvent::ToolTip && receiver->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(receiver);
            const QString hint = widget->toolTip();
            // Only plain-text hints are wrapped; a rich-text hint, or none, goes on to Qt
            // unchanged.
            if (!hint.isEmpty() && !Qt::mightBeRichText(hint)) {
                auto *help = static_cast<QHelpEvent *>(event);
                QToolTip::showText(help->globalPos(), wrappedHint(hint, QToolTip::font()), widget);
                // Marks the event as handled, so Qt does not show its own unwrapped tooltip as
                // well.
                return true;
            }
        }
        return QApplication::notify(receiver, event);
    } catch (const core::OperatorAbort &e) {
        AppException(e.what());
    } catch (const std::exception &e) {
        AppException(e.what());
    }
    // After a caught exception the event counts as not handled and the event loop carries on.
    return false;
}

// Logs only once logs is set; shows through the operator when op is set, else in a plain critical
// box over the active window, which may be none.
void OrvApplication::AppException(const char *message) {
    if (logs)
        logs->debug("AppException", message);
    if (op)
        op->error(message);
    else
        QMessageBox::critical(activeWindow(), "Error", QString::fromUtf8(message));
}

QString wrappedHint(const QString &hint, const QFont &font) {
    // A hint that fits is returned as it is; a longer one is escaped, and its newlines become <br>
    // because HTML would otherwise drop them.
    if (QFontMetrics(font).horizontalAdvance(hint) <= kHintWidth)
        return hint;
    // A rich-text table of a fixed width makes the tooltip wrap its words there.
    return QString("<table width=\"%1\"><tr><td>%2</td></tr></table>")
        .arg(kHintWidth)
        .arg(hint.toHtmlEscaped().replace('\n', "<br>"));
}

} // namespace orv::ui
