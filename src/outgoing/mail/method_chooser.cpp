// GetSendingMethod: the method chooser's rules around the operator's choice (which methods may be
// chosen, the SMTP and relay settings that must exist before their method is taken), and the question
// a sending asks while no method was ever chosen.
#include "outgoing/mail/mail_send.h"

#include "core/operator.h"
#include "core/settings.h"

namespace orv::outgoing {

int GetSendingMethod(core::Settings &settings, core::Operator &op, int Current, bool Restricted,
                     const SettingsDialogs &dialogs) {
    std::vector<bool> enabled = {!Restricted,
                                 settings.EmailSoftware == core::EmailSoftwareStore && !Restricted,
                                 settings.EmailSoftware == core::EmailSoftwareStore, true, true};
    int preselected = Current >= MethodCDO && Current <= MethodServer ? Current : MethodMAPI;
    for (;;) {
        std::optional<int> chosen = op.chooseSendingMethod(preselected, enabled);
        if (!chosen)
            return Current;
        int m = *chosen;
        if (m < MethodMAPI || m > MethodServer || !enabled[static_cast<size_t>(m)]) {
            op.inform("Please select one of the available sending options.");
            continue;
        }
        preselected = m;
        if (m == MethodSMTP && (settings.SMTPHost.empty() || settings.SMTPEmail.empty())) {
            op.inform("You have selected the SMTP sending method.  Please enter your SMTP settings!");
            if (!dialogs.smtpSettings || !dialogs.smtpSettings())
                continue; // the chooser closes only when the settings dialog was confirmed
        } else if (m == MethodServer && settings.SMTPEmail.empty()) {
            op.inform("You have selected the SMTP Server method.  Please enter your SMTP Server settings!");
            if (!dialogs.relaySettings || !dialogs.relaySettings())
                continue;
        }
        return m;
    }
}

bool DefaultMethodQuestion(core::Settings &settings, core::Operator &op) {
    if (settings.EmailMethod < 0) {
        if (op.messageBox(
                core::BoxKind::Information, core::Buttons::OkCancel,
                "Your preferred e-mail sending method has not been specified.  The default, the mail "
                "submission program, will be used.  You can change this under View|Options, Sending, "
                "if you prefer another method or encounter any problems.") != core::Answer::Ok)
            return false;
        settings.EmailMethod = MethodMAPI;
    }
    if (settings.AltSendMethod < 0)
        settings.AltSendMethod = settings.EmailMethod;
    return true;
}

} // namespace orv::outgoing
