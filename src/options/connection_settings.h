// The connection and sending settings dialogs away from their controls: the SMTP settings, the
// relay-server settings, the advanced settings and the login profile, each with its OK rules.
#pragma once

#include "core/settings.h"
#include "outgoing/mail/smtp_client.h"

#include <string>

namespace orv::core {
class Operator;
}

namespace orv::options {

// ---- SMTP settings ------------------------------------------------------------------------------

struct SmtpForm {
    std::string host, port, name, email; // port as typed
    bool logon = false;
    std::string user, password;
    core::MailStoreSecurity security = core::MailStoreSecurity::None;
    std::string caFile;
};
SmtpForm smtpFormOf(const core::Settings &settings);
// The client configuration the form stands for (the test connects with it); a port that is not a
// number is 25.
outgoing::SmtpConfig smtpConfigOf(const SmtpForm &form);
// What OK did: the values stored or not, and whether the dialog may close.
struct SmtpOkResult {
    bool stored = false, close = false;
};
// OK: a port that is not a whole number from 1 to 65535 is warned about (the other checks still run
// and the values are stored, the port as 25, while the dialog stays open); an empty sender address
// or host refuses with its message and stores nothing.
SmtpOkResult smtpSettingsOk(const SmtpForm &form, core::Settings &settings, core::Operator &op);

// ---- relay-server settings -----------------------------------------------------------------------

struct RelayForm {
    std::string dnsHost;
    int timeOut = 6, connections = 100;
    std::string name, email;
    bool processBounces = true;
};
RelayForm relayFormOf(const core::Settings &settings);
// OK: an empty sender address refuses; otherwise stores. True when the dialog may close.
bool relaySettingsOk(const RelayForm &form, core::Settings &settings, core::Operator &op);

// ---- advanced settings ---------------------------------------------------------------------------

struct AdvancedForm {
    int retrieveMethod = 0, contactRetrieveMethod = 0, senderAddressMethod = 5;
    bool alwaysShowSenderError = true, useRedemption = true;
    bool stagger = false;
    int staggerDelay = 10; // the spin's value (kept when stagger is off)
    bool onlyScanSubject = false, spellChecking = true, alwaysStartInInfo = false,
         alwaysResolveAddresses = true, dbIsExclusive = false, check4InternetConnection = true,
         dontLogManualEntries = false;
    int bounceDays = 1;
};
AdvancedForm advancedFormOf(const core::Settings &settings);
// The enabling rules: both retrieval drop-downs only for EmailSoftware 1; the sender group only
// while the full store integration (RetrieveMethod 0) is chosen; the stagger spin while ticked.
bool retrievalChoicesEnabled(const core::Settings &settings);
bool senderGroupEnabled(const AdvancedForm &form);
// OK: the sender method 5 needs "Use Extended MAPI" (refuses with its message); a changed exclusive
// access is confirmed (No unticks it) and followed by the restart notice; then every value stored,
// RetrieveMethod and ContactRetrieveMethod through their setters. True when the dialog may close.
bool advancedSettingsOk(AdvancedForm &form, core::Settings &settings, core::Operator &op);

// ---- login profile -------------------------------------------------------------------------------

struct ProfileForm {
    bool useProfile = false; // "Always use the following profile:"
    std::string name, password;
};
ProfileForm profileFormOf(const core::Settings &settings);
// OK: the name and password stored when the profile is chosen, empty texts otherwise.
void profileOk(const ProfileForm &form, core::Settings &settings);

} // namespace orv::options
