// The desktop tests' main: the desktop's application object on the offscreen platform, with its settings
// (window placement) kept in a folder of the test run instead of the user's, without the user's session bus.
#include "support/no_session_bus.h"
#include "support/temp_dir.h"

#include "ui/core/orv_application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    orv::test::leaveTheUsersSessionBus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static orv::test::TempDir config;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
    orv::ui::OrvApplication app(argc, argv);
    QApplication::setOrganizationName("Tamberlyn");
    QApplication::setApplicationName("Orvantis");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
