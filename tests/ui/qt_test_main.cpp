// The desktop tests' main: one QApplication on the offscreen platform, with its settings (window
// placement) kept in a folder of the test run instead of the user's.
#include "support/temp_dir.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static orv::test::TempDir config;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tamberlyn");
    QApplication::setApplicationName("Orvantis");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
