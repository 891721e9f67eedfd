// Drives the desktop's modal windows in tests: acts on the next modal window once it is shown, as a
// person at the desk would.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace orv::test {

// Calls act with the next modal window that is not `except` (polled inside the window's own event
// loop). A window that never comes fails the test after timeoutMs.
void whenModal(std::function<void(QWidget *)> act, QWidget *except = nullptr, int timeoutMs = 5000);

struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Presses a button of the next message box and records what it showed; press NoButton: Escape.
void answerNextBox(QMessageBox::StandardButton press, SeenBox *seen = nullptr);

} // namespace orv::test
