// Keeps every test away from the user's desktop session: no test reaches the user's session bus, so
// none can read, change or delete an item of the user's keyring.
#pragma once

namespace orv::test {

// Points the session bus at an address where nothing listens (and never can), for this process and
// every program it starts. A test that needs a keyring starts its own bus and names it per scope.
void leaveTheUsersSessionBus();

} // namespace orv::test
