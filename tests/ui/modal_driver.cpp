// Polls for the next modal window with a timer that runs inside the modal event loop.
#include "modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace orv::test {

// Polls every 10 ms for the active modal widget; because the timer starts before the caller opens
// a modal, it fires inside that modal's nested event loop. The clock is shared, so every copy of
// the lambda reads the same start time.
void whenModal(std::function<void(QWidget *)> act, QWidget *except, int timeoutMs) {
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, except, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != except && modal->isVisible()) {
            // Stopping before act matters: act may open or wait on another modal, and a running
            // timer would call act again on the same window. deleteLater is used because the timer
            // is still inside its own slot.
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            // A failure is recorded instead of an abort, since the slot cannot end the test.
            ADD_FAILURE() << "no modal window was shown";
        }
    });
    timer->start();
}

void answerNextBox(QMessageBox::StandardButton press, SeenBox *seen) {
    whenModal([press, seen](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box) {
            ADD_FAILURE() << "expected a message box, got " << w->metaObject()->className();
            return;
        }
        if (seen)
            *seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        // NoButton rejects the box, as Escape would.
        if (press == QMessageBox::NoButton)
            box->reject();
        else if (QAbstractButton *b = box->button(press))
            b->click();
        else {
            ADD_FAILURE() << "the box has no such button: " << box->text().toStdString();
            // The box is rejected anyway, so it closes and the test does not hang on it.
            box->reject();
        }
    });
}

} // namespace orv::test
