// Refreshes held back to one per interval.
#include "ui/core/throttle.h"

namespace orv::ui {

Throttle::Throttle(int intervalMs, std::function<void()> refresh)
    : intervalMs_(intervalMs), refresh_(std::move(refresh)) {
    due_.setSingleShot(true);
    QObject::connect(&due_, &QTimer::timeout, &due_, [this] { run(); });
}

void Throttle::request() {
    if (due_.isActive())
        return; // the held-back refresh shows this state too
    const qint64 since = last_.isValid() ? last_.elapsed() : intervalMs_;
    if (since >= intervalMs_)
        run();
    else
        due_.start(static_cast<int>(intervalMs_ - since));
}

void Throttle::flush() {
    if (due_.isActive())
        run();
}

void Throttle::run() {
    due_.stop();
    last_.start();
    refresh_();
}

} // namespace orv::ui
