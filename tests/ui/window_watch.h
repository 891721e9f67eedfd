// Watching the desktop's windows in tests: the scan window of each pass (its label, its gauge, and the
// "x" pressed once the gauge reaches a mark), and the next modal window of a given class driven as
// soon as it shows. Header only.
#pragma once

#include "ui/incoming/tfrm_extractentries.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orv::test {

class ScanWindowWatch : public QObject {
    // Notes the end of a pass: its window hidden, with the message it showed last.
    struct HideSpy : QObject {
        ScanWindowWatch &watch;
        explicit HideSpy(ScanWindowWatch &w) : watch(w) {}
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Hide) {
                ++watch.hidden;
                watch.lastMessage = static_cast<ui::TfrmExtractentries *>(watched)->lblMessage->text();
            }
            return false;
        }
    } hides_{*this};

public:
    ScanWindowWatch() { qApp->installEventFilter(this); }
    ~ScanWindowWatch() override { qApp->removeEventFilter(this); }

    std::vector<QString> labels; // the label of each pass's window as it showed
    QString lastMessage;         // the message in hand when the last pass's window went
    int hidden = 0;              // windows gone at the end of their pass
    int lastGauge = -1;
    int stopAtGauge = -1; // the "x" is pressed when the gauge reaches this (-1: never)
    bool stopped = false;
    QPointer<ui::TfrmExtractentries> window; // the window of the last scan while it exists

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *shown =
            event->type() == QEvent::Show ? qobject_cast<ui::TfrmExtractentries *>(watched) : nullptr;
        if (!shown)
            return false;
        labels.push_back(shown->lblAccessing->text());
        if (window != shown) {
            window = shown;
            shown->installEventFilter(&hides_); // its Hide comes to the window's own filters only
            connect(shown->ProgressBar1, &QProgressBar::valueChanged, this, [this](int value) {
                lastGauge = value;
                if (stopAtGauge >= 0 && value >= stopAtGauge && !stopped) {
                    stopped = true;
                    window->SpeedButton1->click();
                }
            });
        }
        return false;
    }
};

// Calls act with the next modal window of class T once it is visible (polled inside the running event
// loops); one that never comes fails the test after timeoutMs.
template <class T> void whenModalOf(std::function<void(T &)> act, int timeoutMs = 10000) {
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, timeoutMs] {
        auto *modal = qobject_cast<T *>(QApplication::activeModalWidget());
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(*modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown";
        }
    });
    timer->start();
}

} // namespace orv::test
