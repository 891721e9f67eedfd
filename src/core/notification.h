// A notification any number of listeners can follow (the splash screen, the settings changes): each
// listener added is called, in the order added, every time the notification is raised.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace orv::core {

template <typename... Args> class Notification {
public:
    using Listener = std::function<void(Args...)>;

    void add(Listener listener) { listeners_.push_back(std::move(listener)); }
    // Raises the notification; nothing happens without a listener.
    void operator()(Args... args) const {
        for (const auto &l : listeners_)
            l(args...);
    }
    bool empty() const { return listeners_.empty(); }

private:
    std::vector<Listener> listeners_;
};

} // namespace orv::core
