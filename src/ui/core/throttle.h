// A refresh of the screen asked for many times a second (a figure per message of a scan) done at most
// once per interval: the first at once, the last one always, none lost.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace orv::ui {

class Throttle {
public:
    Throttle(int intervalMs, std::function<void()> refresh);

    // The state changed: refreshed now when the last refresh is an interval old, else once it is.
    void request();
    // A refresh still due is done now (the end of a pass, a full redraw).
    void flush();

private:
    void run();

    int intervalMs_;
    std::function<void()> refresh_;
    QElapsedTimer last_; // since the last refresh
    QTimer due_;         // the refresh held back
};

} // namespace orv::ui
