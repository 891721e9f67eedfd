// The application-wide handlers: an exception escaping an event handler is debug-logged and shown
// and the program runs on; long hints wrap at 370 pixels, short ones stay as they are.
#include "core/logs.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/orv_application.h"

#include <QEvent>
#include <QFontMetrics>
#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orv::test {
namespace {

// Counts each User event and throws from event(), so the exception leaves Qt's dispatch and
// reaches the application's handler.
class Throwing : public QObject {
public:
    int events = 0;
    bool event(QEvent *e) override {
        if (e->type() == QEvent::User) {
            ++events;
            throw std::runtime_error("The list went away");
        }
        return QObject::event(e);
    }
};

TEST(OrvApplicationTest, EscapedExceptionIsLoggedAndShownAndTheProgramRunsOn) {
    // The test program runs under OrvApplication; any other application type stops the test here.
    auto *app = dynamic_cast<ui::OrvApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    TempDir home;
    core::Logs logs;
    logs.setAppPath(home.path());
    logs.setDebugLogging(true);
    ScriptedOperator op;
    // Stack objects are hooked in for this test only and unhooked before they go out of scope.
    app->logs = &logs;
    app->op = &op;
    // One error box per event: the handler keeps working after the first exception.
    op.expect(BoxKind::Error, Buttons::Ok, "The list went away", Answer::Ok)
        .expect(BoxKind::Error, Buttons::Ok, "The list went away", Answer::Ok);
    Throwing target;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&target, &event);
    QCoreApplication::sendEvent(&target, &event);
    EXPECT_EQ(target.events, 2);
    app->logs = nullptr;
    app->op = nullptr;
    op.verifyDone();
    // With debug logging on, the message is written to Debuglog.txt under the app path with the
    // AppException tag.
    EXPECT_NE(home.read("Debuglog.txt").find("DEBUG: [AppException] The list went away"), std::string::npos);
}

TEST(OrvApplicationTest, HintsWrapAt370Pixels) {
    const QFont font;
    const QString shortHint = "Prints your mailing list";
    EXPECT_EQ(ui::wrappedHint(shortHint, font), shortHint);
    QString longHint;
    // Grows the hint until it is wider than 370 pixels in the default font.
    while (QFontMetrics(font).horizontalAdvance(longHint) <= 370)
        longHint += "Check this option if the file only contains <addresses> ";
    const QString shown = ui::wrappedHint(longHint, font);
    EXPECT_TRUE(shown.startsWith("<table width=\"370\">"));
    // The long hint is wrapped as HTML, so its angle brackets are escaped.
    EXPECT_TRUE(shown.contains("&lt;addresses&gt;"));
}

} // namespace
} // namespace orv::test
