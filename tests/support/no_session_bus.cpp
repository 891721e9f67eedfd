// The test processes' session bus: none. An unset address is not enough, since D-Bus clients then look
// for the user's bus in $XDG_RUNTIME_DIR; an address below /dev/null fails at once for every client.
#include "support/no_session_bus.h"

#include <cstdlib>

namespace orv::test {

void leaveTheUsersSessionBus() {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/orvantis-tests-have-no-session-bus", 1);
}

} // namespace orv::test
