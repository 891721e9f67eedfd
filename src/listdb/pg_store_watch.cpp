// Other programs' changes to a list on PostgreSQL: the notifications of the tables' triggers,
// drained without waiting whenever the desktop is idle.
#include "listdb/pg_list_store.h"
#include "listdb/pg_schema.h"

namespace orv::listdb {

namespace {
// A lost server is asked again at most this often: the idle loop must not stall on it.
constexpr std::chrono::seconds kReconnectPause{2};
} // namespace

void PgListStore::takeNotifications() {
    if (listeningOn_ != connects_)
        return; // not listening on this connection (yet)
    const int own = conn_->backendPid();
    for (const PgNotification &n : conn_->notifications()) {
        if (n.senderPid == own) {
            ++ownNotices_;
            continue;
        }
        arrived_.entries |= n.channel == kPgEntriesChannel;
        arrived_.figures |= n.channel == kPgFiguresChannel;
        arrived_.schedules |= n.channel == kPgSchedulesChannel;
    }
}

OutsideChanges PgListStore::outsideChanges() {
    try {
        const auto now = std::chrono::steady_clock::now();
        if (!conn_->alive()) {
            if (inRequest_ || now < nextConnectTry_)
                return {};
            nextConnectTry_ = now + kReconnectPause;
        }
        PgConnection &c = connection(); // made again when it was lost
        if (listeningOn_ != connects_) {
            c.run(std::string("LISTEN ") + kPgEntriesChannel + "; LISTEN " + kPgFiguresChannel + "; LISTEN " +
                  kPgSchedulesChannel);
            const bool first = listeningOn_ < 0;
            listeningOn_ = connects_;
            arrived_ = {};
            if (!first) // whatever others did while the connection was lost
                return {true, true, true};
            return {};
        }
        takeNotifications();
    } catch (const std::exception &) {
        // The server is out of reach (or refused the LISTEN): nothing to show now; the look after
        // the connection is back reports every part.
        return {};
    }
    const OutsideChanges changes = arrived_;
    arrived_ = {};
    return changes;
}

std::int64_t PgListStore::ownWrites() {
    // Writes sent outside the connection's statements (a pipeline) still announce their commit.
    takeNotifications();
    return writesBefore_ + conn_->writes() + ownNotices_;
}

} // namespace orv::listdb
