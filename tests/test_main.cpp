// The main of every test executable but the desktop's: GoogleTest, without the user's session bus.
#include "support/no_session_bus.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    orv::test::leaveTheUsersSessionBus();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
