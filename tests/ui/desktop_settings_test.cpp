// What the desktop keeps between runs and shares with the command line: settings another program
// wrote while the window was open survive its close, the window layout lives in a home given
// explicitly (the default home keeps the user's configuration folder), and a first window fits the
// screen.
#include "core/settings_files.h"
#include "support/cli_process.h"
#include "support/desktop_fixture.h"
#include "ui/core/layout_store.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>

namespace orv::test {
namespace {

class DesktopSettingsTest : public DesktopWithList {
protected:
    std::string iniValue(const std::string &section, const std::string &key) {
        core::IniFile ini;
        ini.load(home.path() + "Config/Settings.ini");
        return ini.get(section, key).value_or("(missing)");
    }
    void TearDown() override { ui::placeLayoutStore(home.path(), false); }
};

TEST_F(DesktopSettingsTest, ClosingKeepsWhatTheCommandLineSetMeanwhileAndSavesWhatTheWindowChanged) {
    startWithList({"default"}, {"ann@example.org"}, "default");
    app.saveSettings();
    // While the window is open: the command line sets two values, one of them one the window
    // changes too (the window's change is the later one and wins).
    for (const auto &[key, value] : std::vector<std::pair<std::string, std::string>>{
             {"MailingListFolder", "Mail//Lists"}, {"AutoScanDelayedTime", "15"}})
        ASSERT_EQ(waitOrvantis(startOrvantis(home.path(), {"config", "set", key, value})), 0) << key;
    app.settings.AutoScanDelayedTime = 30;
    app.settings.AddAddress = "join@example.org";
    ASSERT_TRUE(frmmain->close());
    EXPECT_EQ(iniValue("Settings", "MailingListFolder"), "Mail//Lists");
    EXPECT_EQ(iniValue("Settings", "AutoScanDelayedTime"), "30");
    EXPECT_EQ(iniValue("Settings", "AddAddress"), "join@example.org");

    // The database another program chose stays chosen when the window opened no other.
    core::IniFile ini;
    ini.load(home.path() + "Config/Settings.ini");
    ASSERT_EQ(waitOrvantis(startOrvantis(home.path(), {"config", "set", "DBPath", "/srv/lists/club"})), 0);
    frmmain.reset(); // the window's end writes DBPath only when it changed it
    EXPECT_EQ(iniValue("Database", "DBPath"), "/srv/lists/club");
}

TEST_F(DesktopSettingsTest, LayoutFileLivesInAGivenHomeAndInTheUsersConfigFolderForTheDefaultHome) {
    ui::placeLayoutStore(home.path(), true);
    EXPECT_EQ(QSettings().fileName().toStdString(), home.path() + "Config/Tamberlyn/Orvantis.conf");
    startWithList({"default"}, {"ann@example.org"}, "default");
    ASSERT_TRUE(frmmain->close());
    EXPECT_TRUE(std::filesystem::exists(home.path() + "Config/Tamberlyn/Orvantis.conf"));

    ui::placeLayoutStore(home.path(), false);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_EQ(QDir::cleanPath(QSettings().fileName()).toStdString(),
              QDir::cleanPath(config + "/Tamberlyn/Orvantis.conf").toStdString());
}

TEST_F(DesktopSettingsTest, FirstWindowTakesAboutTwoThirdsOfTheScreenCentred) {
    ui::placeLayoutStore(home.path(), true); // a new home: no placement kept
    startWithList({"default"}, {}, "default");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect window = frmmain->geometry();
    EXPECT_NEAR(window.width(), area.width() * 2 / 3, 2);
    EXPECT_NEAR(window.height(), area.height() * 2 / 3, 2);
    EXPECT_NEAR(window.center().x(), area.center().x(), 2);
    EXPECT_NEAR(window.center().y(), area.center().y(), 2);
}

} // namespace
} // namespace orv::test
