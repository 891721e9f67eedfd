// Single instance: a second start of the real binary hands over to the running desktop and ends;
// a running instance that does not answer lets the new one run on.
#include "support/temp_dir.h"
#include "ui/core/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

QProcessEnvironment desktopEnvironment(const TempDir &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("xdg")));
    // The set-up wizard looks for mail accounts in the home: the test's, never the user's.
    env.insert("HOME", QString::fromStdString(home.path()));
    env.insert("XDG_DATA_HOME", QString::fromStdString(home.file("xdg-data")));
    return env;
}

// A home whose database exists, so that the desktop starts without a question.
void prepareHome(const TempDir &home) {
    QProcess create;
    create.setProcessEnvironment(desktopEnvironment(home));
    create.start(ORV_BINARY, {"--home", QString::fromStdString(home.path()), "--yes", "db", "create",
                              QString::fromStdString(home.file("db"))});
    ASSERT_TRUE(create.waitForFinished(30000));
    ASSERT_EQ(create.exitCode(), 0) << create.readAllStandardError().toStdString();
}

bool serverListening(const QString &name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    return probe.waitForConnected(200);
}

TEST(SingleInstanceTest, SecondStartBringsTheRunningWindowForwardAndEnds) {
    TempDir home;
    prepareHome(home);
    const QString name = ui::SingleInstance::serverName(QString::fromStdString(home.path()));
    QProcess first;
    first.setProcessEnvironment(desktopEnvironment(home));
    first.start(ORV_BINARY, {"--home", QString::fromStdString(home.path())});
    ASSERT_TRUE(first.waitForStarted());
    for (int i = 0; i < 300 && !serverListening(name); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(serverListening(name)) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(desktopEnvironment(home));
    second.start(ORV_BINARY, {"--home", QString::fromStdString(home.path())});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput().toStdString(),
              "Orvantis is already running; its window has been brought to the front.\n");
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

TEST(SingleInstanceTest, RunningInstanceThatDoesNotAnswerLetsTheNewOneRunOn) {
    TempDir home;
    const QString home_ = QString::fromStdString(home.path());
    QLocalServer silent; // accepts the connection, never answers
    QLocalServer::removeServer(ui::SingleInstance::serverName(home_));
    ASSERT_TRUE(silent.listen(ui::SingleInstance::serverName(home_)));
    ui::SingleInstance instance(home_);
    EXPECT_FALSE(instance.handOver({"orvantis"}, 300));
}

TEST(SingleInstanceTest, FirstStartTakesTheName) {
    TempDir home;
    const QString home_ = QString::fromStdString(home.path());
    ui::SingleInstance instance(home_);
    EXPECT_FALSE(instance.handOver({"orvantis"}, 300));
    EXPECT_TRUE(serverListening(ui::SingleInstance::serverName(home_)));
}

} // namespace
} // namespace orv::test
