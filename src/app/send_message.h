// Sending a message to the list, as the send dialog and `orvantis send` start it: the run's options
// applied, an interrupted sending offered first, the send table, the recipients, the run and its
// counts. The front end reads the options and shows the result.
#pragma once

#include "outgoing/delivery.h"
#include "outgoing/message_body.h"
#include "outgoing/recipients.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::app {

class Application;

// Who gets the message: the mode (none: the dialog's default), the lines of a manual list, and the
// extra To and CC addresses on every e-mail.
struct RecipientChoice {
    std::optional<outgoing::RecipientMode> mode;
    std::vector<std::string> manualLines;
    bool ignoreInvalid = false; // manual lines that are not addresses are left out (and saved)
    std::vector<std::string> to, cc;
    std::optional<int> perEmail; // recipients per e-mail for this sending only; the setting stays
};

// This run's sending settings (each unset one stays as the settings have it).
struct SendSettings {
    std::optional<int> method, stagger, perEmail;
};

struct SendRequest {
    bool resume = false;   // finish the interrupted sending instead of a new one
    bool retryNow = false; // with resume: deferred recipients are tried at once
    outgoing::MessageDraft draft;
    outgoing::ListSelection selection; // what the list view shows
    RecipientChoice recipients;
    SendSettings settings;
    std::optional<std::string> testAddress; // one test message to this address, nothing logged
};

// What the front end hears while the sending is prepared.
struct SendNotices {
    std::function<void(const std::string &countLine)> recipientsCounted;
    std::function<void()> interruptedGivenUp; // a declined interrupted sending gave way to this one
    // The SMTP settings dialog the HTML-versus-method question may open (unset: that choice stops).
    std::function<bool()> smtpSettingsDialog;
};

struct SendResult {
    enum class End {
        NotStarted,         // the method question was cancelled or the send table could not be made
        NothingToResume,    // resume asked, no sending is waiting
        InterruptedResumed, // the offer before a new sending was taken: the old one ran instead
        Ran,                // the sending (or its resume, or the test message) ran
    };
    End end = End::NotStarted;
    bool ok = false; // the run (or the offered resume) went through
    bool test = false;
    outgoing::DeliveryCounts counts;
    bool allDelivered = false, cancelled = false;
};

// The sending the request describes, through the application's open list and mail-send module.
SendResult sendMessage(Application &app, const SendRequest &request, const SendNotices &notices = {});

// The settings into the application's settings for this run.
void applySendSettings(Application &app, const SendSettings &settings);

// While no sending method was ever chosen and the run names none: the question of the default method
// (its answer kept in the settings). False when the operator cancelled or the settings were not saved.
bool methodChosen(Application &app, bool methodGiven);

// The choice on a sending's recipients, then their estimate.
void chooseRecipients(const RecipientChoice &choice, outgoing::Recipients &recipients);

// Before a new sending: the offer of an interrupted one. A declined one is given up, since only one
// sending is kept for a resume.
enum class BeforeSending { GoOn, GaveUpInterrupted, Resumed, ResumeFailed };
BeforeSending offerBeforeNewSending(Application &app);

} // namespace orv::app
