// The desktop's wait for the mail store's thread: the window's events keep running (painting, the scan
// window's "x") until the store's call is back.
#pragma once

#include "store/threaded_store.h"

#include <QObject>

class QEventLoop;

namespace orv::ui {

class EventLoopWaiter : public QObject, public store::StoreWaiter {
    Q_OBJECT
public:
    using QObject::QObject;
    void wait(const std::function<bool()> &finished) override;
    void wake() override; // from the store's thread: a queued call ends the wait's event loop

private:
    QEventLoop *loop_ = nullptr;
};

} // namespace orv::ui
