// The send use case: options, the offer of an interrupted sending, the send table, recipients, the run.
#include "app/send_message.h"

#include "app/application.h"
#include "listdb/send_list.h"
#include "outgoing/mail/mail_send.h"
#include "outgoing/resume_sending.h"
#include "outgoing/send_run.h"

namespace orv::app {

// Each unset option keeps the value the application's settings already hold. perEmail is written
// only when given, so an unset one leaves MessageRecipientCount untouched. Nothing here saves the
// settings.
void applySendSettings(Application &app, const SendSettings &s) {
    app.settings.EmailMethod = s.method.value_or(app.settings.EmailMethod);
    app.settings.StaggerDelay = s.stagger.value_or(app.settings.StaggerDelay);
    if (s.perEmail)
        app.settings.MessageRecipientCount = *s.perEmail;
}

// A method named by the run, or an EmailMethod of 0 or above, needs no question. Otherwise the
// operator is asked for the default method. The call succeeds only when the answer is given and
// the settings are then saved, so a cancelled question or a failed save stops the sending.
bool methodChosen(Application &app, bool methodGiven) {
    if (methodGiven || app.settings.EmailMethod >= 0)
        return true;
    if (!outgoing::DefaultMethodQuestion(app.settings, app.op))
        return false;
    return app.saveSettings();
}

void chooseRecipients(const RecipientChoice &choice, outgoing::Recipients &recipients) {
    // In manual mode, ignoreInvalid is set before the mode and the lines. Any other given mode is
    // set alone, and an unset mode leaves the Recipients object's own mode.
    if (choice.mode == outgoing::RecipientMode::Manual) {
        recipients.ignoreInvalid = choice.ignoreInvalid;
        recipients.setMode(outgoing::RecipientMode::Manual);
        recipients.setManualLines(choice.manualLines);
    } else if (choice.mode) {
        recipients.setMode(*choice.mode);
    }
    if (choice.perEmail)
        recipients.RecipientsPerEmail = *choice.perEmail;
    // Each address is taken by value so that addExtra empties a copy and the request's own To and
    // CC lists stay intact.
    for (std::string a : choice.to) // addExtra empties the text it adds
        recipients.addExtra(outgoing::ExtraBox::To, a);
    for (std::string a : choice.cc)
        recipients.addExtra(outgoing::ExtraBox::CC, a);
    // The estimate is made last, after the mode, the manual lines, the per-e-mail count and the
    // extras have all been applied.
    recipients.recount();
}

BeforeSending offerBeforeNewSending(Application &app) {
    using I = Application::Interrupted;
    switch (app.offerInterruptedSending()) {
    case I::None:
        return BeforeSending::GoOn;
    case I::Resumed:
        return BeforeSending::Resumed;
    case I::ResumeFailed:
        return BeforeSending::ResumeFailed;
    case I::Declined:
        break;
    }
    // A declined offer falls through to here. The waiting record is abandoned so the new sending
    // can take its place. When none is pending, nothing is abandoned, but the result is still
    // GaveUpInterrupted.
    if (auto pending = outgoing::pendingResume(app.services))
        outgoing::abandonInterruptedSending(app.services, pending->record);
    return BeforeSending::GaveUpInterrupted;
}

namespace {
// A resume applies the run's settings but skips the method question and the offer. With no pending
// record it ends as NothingToResume with ok false. The counts are copied from ResumeResult even
// when ResumeSending fails.
SendResult resume(Application &app, const SendRequest &request) {
    SendResult r;
    applySendSettings(app, request.settings);
    auto pending = outgoing::pendingResume(app.services);
    if (!pending) {
        r.end = SendResult::End::NothingToResume;
        return r;
    }
    outgoing::ResumeResult resumed;
    r.end = SendResult::End::Ran;
    r.ok = outgoing::ResumeSending(app.services, app.mailSend(), pending->record, &resumed, request.retryNow);
    r.counts = resumed.counts;
    r.allDelivered = resumed.allDelivered;
    return r;
}
} // namespace

SendResult sendMessage(Application &app, const SendRequest &request, const SendNotices &notices) {
    // Every early return below leaves r at End::NotStarted with ok false.
    if (request.resume)
        return resume(app, request);
    SendResult r;
    if (!methodChosen(app, request.settings.method.has_value()))
        return r;
    applySendSettings(app, request.settings);
    // A test message is no new sending: it leaves an interrupted one waiting.
    const BeforeSending before = request.testAddress ? BeforeSending::GoOn : offerBeforeNewSending(app);
    switch (before) {
    case BeforeSending::Resumed:
    case BeforeSending::ResumeFailed:
        // Both outcomes end the call without a new sending. ok is what tells a successful resume
        // from a failed one.
        r.end = SendResult::End::InterruptedResumed;
        r.ok = before == BeforeSending::Resumed;
        return r;
    case BeforeSending::GaveUpInterrupted:
        if (notices.interruptedGivenUp)
            notices.interruptedGivenUp();
        break;
    case BeforeSending::GoOn:
        break;
    }
    if (!listdb::CreateSendMailTable(app.db, app.op))
        return r;
    outgoing::Recipients recipients(app.services, request.selection);
    chooseRecipients(request.recipients, recipients);
    if (notices.recipientsCounted)
        notices.recipientsCounted(recipients.countView().lblcount);

    outgoing::MessageDraft draft = request.draft; // the run holds a draft of its own
    outgoing::SendRun run(app.services, app.mailSend(), recipients, draft);
    run.smtpSettingsDialog = notices.smtpSettingsDialog;
    r.end = SendResult::End::Ran;
    r.test = request.testAddress.has_value();
    r.ok = r.test ? run.SendTest(*request.testAddress) : run.btnSendClick();
    // Whether the send table is deleted is decided by the run, read after it has finished.
    // scheduleMessage decides it instead by whether an item was stored.
    listdb::FreeSendMailTable(app.db, run.DeleteSendTable);
    r.counts = run.counts();
    r.allDelivered = run.allDelivered();
    r.cancelled = run.cancelled();
    return r;
}

} // namespace orv::app
