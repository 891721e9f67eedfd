// The OK rules of the SMTP, relay-server, advanced and login-profile settings.
#include "options/connection_settings.h"

#include "core/operator.h"
#include "core/settings_keys.h"
#include "core/text.h"

namespace orv::options {

namespace {
using core::Answer;
using core::BoxKind;
using core::Buttons;

// Shared by smtpSettingsOk and relaySettingsOk: both refuse with it when the sender address is
// empty once trimmed, so a blank "  " counts as empty.
const char *kNoAddress = "Please specify an e-mail address.";
// Shown by advancedSettingsOk whenever the exclusive-access tick differed from the stored value on
// entry, after any confirmation has run.
const char *kRestartNotice = "The changes to the database settings you have made will not take effect until "
                             "you restart the application!";

// The port as typed when it is one a server can listen on.
std::optional<int> portOf(const std::string &text) {
    // A text that parseInteger cannot read, or one outside 1..65535, gives no port: "0" and
    // "70000" give nullopt, "587" gives 587; the cast cannot narrow once the range is checked.
    auto n = core::parseInteger(text);
    if (!n || *n < 1 || *n > 65535)
        return std::nullopt;
    return static_cast<int>(*n);
}

// Maps the store's security choice onto the SMTP client's; None, and any value the switch does not
// list, ends as SmtpSecurity::None.
outgoing::SmtpSecurity smtpSecurityOf(core::MailStoreSecurity s) {
    switch (s) {
    case core::MailStoreSecurity::StartTls:
        return outgoing::SmtpSecurity::StartTls;
    case core::MailStoreSecurity::Tls:
        return outgoing::SmtpSecurity::Tls;
    case core::MailStoreSecurity::None:
        break;
    }
    return outgoing::SmtpSecurity::None;
}
} // namespace

SmtpForm smtpFormOf(const core::Settings &s) {
    // Brace order must follow SmtpForm's members (host, port, name, email, logon, user, password,
    // security, caFile); the port becomes text so the form holds it as typed.
    return {s.SMTPHost,     std::to_string(s.SMTPPort),
            s.SMTPName,     s.SMTPEmail,
            s.SMTPLogon,    s.SMTPID,
            s.SmtpPassword, s.SMTPSecurity,
            s.SMTPCAFile};
}

outgoing::SmtpConfig smtpConfigOf(const SmtpForm &form) {
    outgoing::SmtpConfig c;
    // Only the host is trimmed; user and password reach the client exactly as typed.
    c.host = core::trim(form.host);
    // A port portOf rejects falls back to 25, e.g. "abc" or "0" tests against port 25.
    c.port = portOf(form.port).value_or(25);
    c.security = smtpSecurityOf(form.security);
    c.logon = form.logon;
    c.user = form.user;
    c.password = form.password;
    c.caFile = form.caFile;
    c.connectTimeoutSec = 15; // an operator waits for the answer
    // This also bounds a stalled transfer, since the client uses the response timeout as its
    // low-speed time.
    c.responseTimeoutSec = 15;
    return c;
}

SmtpOkResult smtpSettingsOk(const SmtpForm &form, core::Settings &s, core::Operator &op) {
    const std::optional<int> port = portOf(form.port);
    // A bad port only warns and does not return: the address and host checks still run, and a
    // later refusal shows a second box.
    if (!port)
        op.messageBox(BoxKind::Warning, Buttons::Ok, "You have not specified a valid SMTP port!");
    if (core::trim(form.email).empty()) {
        op.messageBox(BoxKind::Information, Buttons::Ok, kNoAddress);
        // An empty result means stored false and close false: nothing in the settings has changed
        // yet.
        return {};
    }
    if (core::trim(form.host).empty()) {
        op.messageBox(BoxKind::Information, Buttons::Ok, "Please specify your SMTP server.");
        return {};
    }
    // With an invalid port the values are still stored, the port as 25, but close is false: "abc"
    // gives {true, false}, so the dialog stays open for a correction.
    s.SMTPPort = port.value_or(25);
    s.SMTPID = form.user;
    s.SmtpPassword = form.password;
    // Host and address are stored trimmed, name, user and password as typed.
    s.SMTPHost = core::trim(form.host);
    s.SMTPName = form.name;
    s.SMTPEmail = core::trim(form.email);
    s.SMTPLogon = form.logon;
    s.SMTPSecurity = form.security;
    s.SMTPCAFile = form.caFile;
    return {true, port.has_value()};
}

RelayForm relayFormOf(const core::Settings &s) {
    // SMTPName and SMTPEmail are also the SMTP form's fields, so storing either dialog changes
    // what the other shows.
    return {s.DNSHost, s.DNSTimeOut, s.ServerConnections, s.SMTPName, s.SMTPEmail, s.DNSProcessBounce};
}

bool relaySettingsOk(const RelayForm &form, core::Settings &s, core::Operator &op) {
    if (core::trim(form.email).empty()) {
        op.messageBox(BoxKind::Information, Buttons::Ok, kNoAddress);
        return false;
    }
    // Only the sender address is checked; the DNS host, timeout and connection count are stored as
    // given.
    s.DNSTimeOut = form.timeOut;
    s.DNSHost = core::trim(form.dnsHost);
    s.DNSProcessBounce = form.processBounces;
    s.SMTPName = form.name;
    s.SMTPEmail = core::trim(form.email);
    s.ServerConnections = form.connections;
    return true;
}

AdvancedForm advancedFormOf(const core::Settings &s) {
    AdvancedForm f;
    f.retrieveMethod = s.RetrieveMethod;
    f.contactRetrieveMethod = s.ContactRetrieveMethod;
    f.senderAddressMethod = s.SenderAddressMethod;
    f.alwaysShowSenderError = s.AlwaysShowSenderError;
    f.useRedemption = s.UseRedemption;
    // A stored delay of 0 means staggering is off; the form's staggerDelay then keeps its default
    // of 10 for the spin.
    f.stagger = s.StaggerDelay > 0;
    if (f.stagger)
        f.staggerDelay = s.StaggerDelay;
    f.onlyScanSubject = s.OnlyScanSubject;
    f.spellChecking = s.SpellChecking;
    f.alwaysStartInInfo = s.AlwaysStartInInfo;
    f.alwaysResolveAddresses = s.AlwaysResolveAddresses;
    f.dbIsExclusive = s.DBIsExclusive;
    f.check4InternetConnection = s.Check4InternetConnection;
    // Inverted: the form asks whether to skip logging, the settings whether to log.
    f.dontLogManualEntries = !s.LogManualEntries;
    f.bounceDays = s.BounceDays;
    return f;
}

bool retrievalChoicesEnabled(const core::Settings &s) {
    return s.EmailSoftware == 1;
}

bool senderGroupEnabled(const AdvancedForm &form) {
    return form.retrieveMethod == core::RetrieveFromFolders;
}

bool advancedSettingsOk(AdvancedForm &f, core::Settings &s, core::Operator &op) {
    // Refuses before anything is stored, so no other change on the page takes effect either.
    if (f.senderAddressMethod == 5 && !f.useRedemption) {
        op.messageBox(BoxKind::Information, Buttons::Ok,
                      "You have selected the option not to use Extended MAPI, you will need to select a "
                      "different method for retrieval of the sender address.");
        return false;
    }
    if (f.dbIsExclusive != s.DBIsExclusive) {
        // Only switching exclusive access on asks for confirmation; switching it off goes straight
        // to the restart notice.
        if (f.dbIsExclusive &&
            op.messageBox(BoxKind::Confirmation, Buttons::YesNo,
                          "You have selected the option to for exclusive database access.  While this will "
                          "speed up database access, you will not be able to perform searches on your "
                          "database.\r\n\r\nAre you sure you want to enable this option?") == Answer::No)
            f.dbIsExclusive = false;
        op.messageBox(BoxKind::Information, Buttons::Ok, kRestartNotice);
        // Stored at once, ahead of the other values; after a No it equals the old value again.
        s.DBIsExclusive = f.dbIsExclusive;
    }
    s.LogManualEntries = !f.dontLogManualEntries;
    s.OnlyScanSubject = f.onlyScanSubject;
    s.Check4InternetConnection = f.check4InternetConnection;
    s.AlwaysStartInInfo = f.alwaysStartInInfo;
    s.SenderAddressMethod = f.senderAddressMethod;
    s.SetRetrieveMethod(f.retrieveMethod);
    s.SetContactRetrieveMethod(f.contactRetrieveMethod);
    s.BounceDays = f.bounceDays;
    s.AlwaysShowSenderError = f.alwaysShowSenderError;
    s.UseRedemption = f.useRedemption;
    s.AlwaysResolveAddresses = f.alwaysResolveAddresses;
    s.SpellChecking = f.spellChecking;
    // Unticked stores 0, the value advancedFormOf reads back as off.
    s.StaggerDelay = f.stagger ? f.staggerDelay : 0;
    return true;
}

ProfileForm profileFormOf(const core::Settings &s) {
    // Whether a profile is used is not stored on its own: a non-empty name stands for it.
    return {!s.ProfileName.empty(), s.ProfileName, s.ProfilePassword};
}

void profileOk(const ProfileForm &form, core::Settings &s) {
    // Unticking clears both name and password, so the next profileFormOf shows the box unticked.
    s.ProfileName = form.useProfile ? form.name : std::string();
    s.ProfilePassword = form.useProfile ? form.password : std::string();
}

} // namespace orv::options
