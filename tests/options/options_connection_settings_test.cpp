// The OK rules of the SMTP, relay, advanced and profile settings: each message for its bad value, what
// is stored, and what stays as it was.
#include "core/settings.h"
#include "options/connection_settings.h"
#include "support/settings_home.h"

#include <gtest/gtest.h>

using namespace orv;
using test::Answer;
using test::BoxKind;
using test::Buttons;

namespace {

// Each test gets settings built in their own home. h.op scripts the message boxes that are
// expected in order.
struct ConnectionSettings : ::testing::Test {
    test::SettingsHome h;
    std::unique_ptr<core::Settings> s = h.make();
};

// With a bad port and no address, the port warning comes first, then the address message, and the
// form is refused.
TEST_F(ConnectionSettings, SmtpChecksInOrderAndABadPortStoresTheRestWith25) {
    options::SmtpForm form = options::smtpFormOf(*s);
    form.port = "abc";
    h.op.expect(BoxKind::Warning, Buttons::Ok, "You have not specified a valid SMTP port!", Answer::Ok)
        .expect(BoxKind::Information, Buttons::Ok, "Please specify an e-mail address.", Answer::Ok);
    EXPECT_FALSE(options::smtpSettingsOk(form, *s, h.op).stored);

    // With an address but no server, the port warning is followed by the server message. Nothing
    // of a refused form is stored, not even the address.
    form.email = "list@example.org";
    h.op.expect(BoxKind::Warning, Buttons::Ok, "You have not specified a valid SMTP port!", Answer::Ok)
        .expect(BoxKind::Information, Buttons::Ok, "Please specify your SMTP server.", Answer::Ok);
    EXPECT_FALSE(options::smtpSettingsOk(form, *s, h.op).stored);
    EXPECT_TRUE(s->SMTPEmail.empty());

    // With address and server present, a bad port only warns. Everything else is stored, and the
    // port becomes 25, replacing the 587 set before.
    form.host = "smtp.example.org";
    form.logon = true;
    form.user = "me";
    form.password = "secret";
    s->SMTPPort = 587;
    h.op.expect(BoxKind::Warning, Buttons::Ok, "You have not specified a valid SMTP port!", Answer::Ok);
    auto stayed = options::smtpSettingsOk(form, *s, h.op);
    EXPECT_TRUE(stayed.stored);
    // The form stays open after that warning, although its values were stored.
    EXPECT_FALSE(stayed.close);
    EXPECT_EQ(s->SMTPPort, 25);
    EXPECT_EQ(s->SMTPHost, "smtp.example.org");
    EXPECT_EQ(s->SmtpPassword, "secret");
    EXPECT_TRUE(s->SMTPLogon);

    // A valid port shows no box, closes the form and stores the port as given.
    form.port = "587";
    EXPECT_TRUE(options::smtpSettingsOk(form, *s, h.op).close);
    EXPECT_EQ(s->SMTPPort, 587);
    h.op.verifyDone();
}

TEST_F(ConnectionSettings, RelayNeedsASenderAddress) {
    options::RelayForm form = options::relayFormOf(*s);
    form.connections = 7;
    h.op.expect(BoxKind::Information, Buttons::Ok, "Please specify an e-mail address.", Answer::Ok);
    // Refused without an address. The connection count keeps 100, the value these settings start
    // with.
    EXPECT_FALSE(options::relaySettingsOk(form, *s, h.op));
    EXPECT_EQ(s->ServerConnections, 100);
    form.email = "list@example.org";
    EXPECT_TRUE(options::relaySettingsOk(form, *s, h.op));
    EXPECT_EQ(s->ServerConnections, 7);
    EXPECT_EQ(s->SMTPEmail, "list@example.org");
}

TEST_F(ConnectionSettings, AdvancedRefusesSenderMethodFiveWithoutExtendedMapi) {
    options::AdvancedForm form = options::advancedFormOf(*s);
    // Method 5 together with useRedemption off is refused. BounceDays keeps 1, so none of the
    // form's values are stored.
    form.senderAddressMethod = 5;
    form.useRedemption = false;
    form.bounceDays = 9;
    h.op.expect(BoxKind::Information, Buttons::Ok,
                "You have selected the option not to use Extended MAPI, you will need to select a different "
                "method for retrieval of the sender address.",
                Answer::Ok);
    EXPECT_FALSE(options::advancedSettingsOk(form, *s, h.op));
    EXPECT_EQ(s->BounceDays, 1);
    h.op.verifyDone();
}

TEST_F(ConnectionSettings, AdvancedExclusiveAccessDeclinedStaysOffWithTheNoticeAndStaggerOffStoresZero) {
    s->StaggerDelay = 30;
    options::AdvancedForm form = options::advancedFormOf(*s);
    // The form shows stagger on because StaggerDelay is nonzero.
    EXPECT_TRUE(form.stagger);
    form.stagger = false;
    form.dbIsExclusive = true;
    form.retrieveMethod = 1;
    // Declining exclusive access still brings up the restart notice. The form is accepted with
    // exclusive access left off.
    h.op.expect(BoxKind::Confirmation, Buttons::YesNo,
                "You have selected the option to for exclusive database", Answer::No, true)
        .expect(BoxKind::Information, Buttons::Ok,
                "The changes to the database settings you have made will not take effect until you restart "
                "the application!",
                Answer::Ok);
    int notified = 0;
    s->onRetrieveMethodChanged.add([&](int) { ++notified; });
    EXPECT_TRUE(options::advancedSettingsOk(form, *s, h.op));
    EXPECT_FALSE(s->DBIsExclusive);
    EXPECT_EQ(s->StaggerDelay, 0);
    EXPECT_EQ(s->RetrieveMethod, 1);
    // Each listener added to onRetrieveMethodChanged is called once when the method changes.
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(options::senderGroupEnabled(form));
    h.op.verifyDone();
}

TEST_F(ConnectionSettings, DefaultProfileClearsAStoredProfile) {
    s->ProfileName = "work";
    s->ProfilePassword = "pw";
    options::ProfileForm form = options::profileFormOf(*s);
    // The form shows a profile in use because a profile name is stored.
    EXPECT_TRUE(form.useProfile);
    form.useProfile = false;
    // Turning the profile off empties both the stored name and the password.
    options::profileOk(form, *s);
    EXPECT_TRUE(s->ProfileName.empty());
    EXPECT_TRUE(s->ProfilePassword.empty());
}

} // namespace
