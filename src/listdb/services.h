// The one set of services the core's work runs with: the operator port, progress, the settings
// store, the logs, the list database and its statistics, and the hooks a front end may fill. The
// application object builds it once; a test fills what the work under test reaches.
#pragma once

#include "core/clock.h"

#include <functional>
#include <string>

namespace orv::core {
class Operator;
class Progress;
class Settings;
class Logs;
} // namespace orv::core

namespace orv::listdb {

class Database;
class Statistics;

// The acknowledgement seam: the address, the result sentence and whether it answers a subscribe.
using AcknowledgementSender =
    std::function<void(const std::string &address, const std::string &result, bool subscribe)>;

struct Services {
    core::Operator &op;
    core::Progress &progress;
    core::Settings *settings = nullptr;              // DBPath, the group list, AppPath, the entry rules
    core::Logs *logs = nullptr;                      // null: nothing is logged
    Database *db = nullptr;                          // the list database the entry operations change
    Statistics *stats = nullptr;                     // its statistics
    const core::Clock *clock = &core::systemClock(); // "now" for dates of requests and bounces

    // Empty: acknowledgements are not sent.
    AcknowledgementSender SendAcknowledgement{};
    // Fills the recent-databases list (first step at start-up); errors are ignored.
    std::function<void()> LoadRecentList{};
    // The repair of every table without asking, offered when a current database fails to open;
    // left empty, the maintenance's RepairDatabase runs (with its progress and closing message).
    std::function<void()> RepairDatabase{};
    // The desktop detaches its views from the tables while they are closed and re-attaches them.
    std::function<void()> detachViews{}, attachViews{};
};

} // namespace orv::listdb
