// Waiting for the store's thread inside a local event loop of the window's thread.
#include "ui/incoming/event_loop_waiter.h"

#include <QEventLoop>

namespace orv::ui {

void EventLoopWaiter::wait(const std::function<bool()> &finished) {
    while (!finished()) {
        // A wake that came before exec() is a queued call still waiting: exec() runs it and returns.
        QEventLoop loop;
        QEventLoop *outer = loop_;
        loop_ = &loop;
        if (!finished())
            loop.exec();
        loop_ = outer;
    }
}

void EventLoopWaiter::wake() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (loop_)
                loop_->quit();
        },
        Qt::QueuedConnection);
}

} // namespace orv::ui
