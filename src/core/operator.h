// The operator port: the one way the core tells, asks and shows progress to the person at the desk.
// The desktop, the command line and the tests each implement it; the core never shows anything itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::core {

enum class BoxKind { Information, Warning, Confirmation, Error, Plain };
enum class Buttons { Ok, YesNo, OkCancel, YesNoCancel, OkCancelIgnore };
enum class Answer { Ok, Yes, No, Cancel, Ignore };

// What the "Update E-mail Address" dialog hands back on OK.
struct ChangeAddressInput {
    std::string oldAddress, newAddress;
    bool ignoreAllRules = false; // the "Ignore All Rules" box (unticked when hidden)
};

// The "Reprocess Entry" dialog's fields, preset from an error-list line and handed back on OK.
struct ReprocessInput {
    bool add = true; // "Add E-mail Address", else "Remove E-mail Address"
    std::string email, group;
    bool ignoreAllRules = false;
    std::string whyInvalid; // "None", or the text of the address's error code (read-only)
};

// The "Error retrieving Sender Address" dialog's answer: the button and the state of its box "Always
// display error when cannot retrieve a sender address".
enum class SenderMethodButton { ChangeMethod, DoNotChange, CancelProcessing };
struct SenderMethodAnswer {
    SenderMethodButton button = SenderMethodButton::DoNotChange;
    bool alwaysShow = true;
};

// The "Sending Error" dialog's answer: the button pressed and its "Do not show further errors" box.
enum class SendErrorButton { Ok, Abort, ShowRecipients };

// How the "Send Delay" pause between two e-mails ended: its countdown ran out, "Skip this Delay"
// (or Escape), "Skip All Delays", or Cancel.
enum class StaggerAnswer { Elapsed, SkipThis, SkipAll, Cancel };
// What became of a recipient of a sending: not tried yet, sent, refused by the server for good, or
// deferred (a temporary failure, tried again later).
enum class RecipientState { NotSent, Sent, Refused, Deferred };
// One row of the recipients viewer: "E-mail", "Full Name", "Message Sent", and the state with the
// server's reply when it refused or deferred the recipient.
struct RecipientRow {
    std::string email, name;
    bool sent = false;
    RecipientState state = RecipientState::NotSent;
    std::string reply;
};
// What the recipients viewer may do with the send list it shows; one left unset is not offered. remove
// and insert return false when the change was refused (the reason told to the operator); saveUnsent
// writes the recipients not yet sent to the file ("Save Unsent List to File...").
struct RecipientListActions {
    std::function<bool(const std::string &email)> remove;
    std::function<bool(const std::string &email, const std::string &name)> insert;
    std::function<bool(const std::string &file)> saveUnsent;
};
struct SendErrorAnswer {
    SendErrorButton button = SendErrorButton::Ok;
    bool hideFurther = false;
};

// Raised by an operator that cannot answer a question (nobody at the desk, nothing scripted): the
// work in hand stops and the front end reports it. Deliberately not a std::exception, so the core's
// handlers that turn failures into messages let it pass; only a front end catches it.
class OperatorAbort {
public:
    explicit OperatorAbort(std::string what) : what_(std::move(what)) {}
    const char *what() const noexcept { return what_.c_str(); }

private:
    std::string what_;
};

const char *boxKindName(BoxKind kind); // "INFORMATION", "WARNING", ...
const char *answerName(Answer answer); // "Ok", "Yes", ...

class Operator {
public:
    virtual ~Operator() = default;

    // A modal message box with the exact text; returns the button pressed.
    virtual Answer messageBox(BoxKind kind, Buttons buttons, const std::string &text) = 0;

    // A one-line input box; nullopt when cancelled.
    virtual std::optional<std::string> inputBox(const std::string &caption, const std::string &prompt,
                                                const std::string &initial) = 0;

    // Progress window: appears (with or without a Cancel button), shows a message and a percentage
    // (nullopt: the gauge stays where it is), disappears. Semantics live in Progress.
    virtual void progressOpened(bool cancellable) = 0;
    virtual void progressUpdated(const std::string &message, std::optional<int> percent) = 0;
    virtual void progressClosed() = 0;
    // Lets pending events run once; true when the operator pressed Cancel since the last call.
    virtual bool pumpEvents() = 0;

    // The status-bar gauge.
    virtual void statusGauge(bool visible, int percent) = 0;

    // The "Choose Group" dialog: a heading, a combo box of the group list starting with initial (the
    // front end shows the current entry's group when initial is empty). Returns the typed or chosen
    // text on OK, nullopt on Cancel; the core runs OK's checks and calls again when one refuses.
    virtual std::optional<std::string> chooseGroup(const std::string &heading, const std::string &initial,
                                                   const std::vector<std::string> &groups, bool allowBlank) {
        (void)groups;
        (void)allowBlank;
        return inputBox("Choose Group", heading, initial);
    }

    // The "Update E-mail Address" dialog with the old and new address (both editable) and, when
    // showIgnoreRules, the "Ignore All Rules" box. nullopt on Cancel.
    virtual std::optional<ChangeAddressInput>
    changeAddressDialog(const std::string &oldAddress, const std::string &newAddress, bool showIgnoreRules) {
        (void)showIgnoreRules;
        auto from = inputBox("Update E-mail Address", "Change all instances of the address:", oldAddress);
        if (!from)
            return std::nullopt;
        auto to = inputBox("Update E-mail Address", "To:", newAddress);
        if (!to)
            return std::nullopt;
        return ChangeAddressInput{*from, *to, false};
    }

    // The "Reprocess Entry" dialog with its group list. nullopt on Cancel; the core runs OK's group
    // check and calls again when it refuses.
    virtual std::optional<ReprocessInput> reprocessDialog(const ReprocessInput &preset,
                                                          const std::vector<std::string> &groups) {
        (void)groups;
        auto email = inputBox("Reprocess Entry", "E-mail:", preset.email);
        if (!email)
            return std::nullopt;
        ReprocessInput r = preset;
        r.email = *email;
        return r;
    }

    // The "Sending Error" dialog: heading "Send Error!", the text, the box "Do not show further
    // errors" and the buttons "Show Recipients" (only when canShowRecipients), OK and Abort. The core
    // asks the Abort questions and calls again after "Show Recipients". Without a dialog of its own
    // a front end shows an error box answered OK.
    virtual SendErrorAnswer sendErrorDialog(const std::string &text, bool canShowRecipients) {
        (void)canShowRecipients;
        messageBox(BoxKind::Error, Buttons::Ok, text);
        return {};
    }

    // The "E-mail Sending Method" chooser: one choice per method number 0 to 4, enabled[i] telling
    // which may be chosen, current preselected. The chosen number (-1 for none), nullopt on Cancel.
    // Without a dialog of its own a front end asks for the number in an input box.
    virtual std::optional<int> chooseSendingMethod(int current, const std::vector<bool> &enabled) {
        (void)enabled;
        auto text = inputBox(
            "E-mail Sending Method",
            "Please select your preferred method for sending your e-mails:", std::to_string(current));
        if (!text)
            return std::nullopt;
        try {
            return std::stoi(*text);
        } catch (...) {
            return -1;
        }
    }
    // The Create/Open dialog of the database: the folder chosen, nullopt on Cancel (and where there is
    // no dialog, as on the command line). Each call shows the dialog once more.
    virtual std::optional<std::string> chooseDatabaseFolder() { return std::nullopt; }

    // The "Send Delay" dialog ("You have set the option to stagger the sending of your messages"):
    // shows seconds and counts down by one each second; when the count drops below 0 it ends as
    // Elapsed, so the pause lasts seconds + 1. Without a dialog of its own a front end waits in the
    // progress window, a Cancel press there answering Cancel.
    virtual StaggerAnswer staggerDialog(int seconds);

    // The "Error retrieving Sender Address" dialog: the text, the buttons "Change Method" (default),
    // "Do not Change" (also Escape) and "Cancel Processing", and the box "Always display error when
    // cannot retrieve a sender address" (ticked when shown). Without a dialog of its own a front end
    // asks a Yes/No/Cancel question: Yes changes, No does not, Cancel cancels processing.
    virtual SenderMethodAnswer senderMethodDialog(const std::string &text) {
        switch (messageBox(BoxKind::Warning, Buttons::YesNoCancel, text)) {
        case Answer::Yes:
            return {SenderMethodButton::ChangeMethod, true};
        case Answer::Cancel:
            return {SenderMethodButton::CancelProcessing, true};
        default:
            return {SenderMethodButton::DoNotChange, true};
        }
    }

    // The recipients viewer ("Messages Recipients", "List of recipients of the current message:") on
    // the rows of a send list. Returns the text file chosen with "Save Unsent List to File..." (the
    // front end has asked about overwriting it), nullopt when the viewer was closed. Without a viewer
    // of its own a front end shows nothing.
    virtual std::optional<std::string> recipientsViewer(const std::vector<RecipientRow> &rows) {
        (void)rows;
        return std::nullopt;
    }

    // The same viewer with what it may do with the list (rows deleted and inserted, the unsent list
    // saved while it stays open). Without it a front end shows the rows as recipientsViewer does.
    virtual std::optional<std::string> recipientListViewer(const std::vector<RecipientRow> &rows,
                                                           const RecipientListActions &actions) {
        (void)actions;
        return recipientsViewer(rows);
    }

    // Lets pending events run during a wait inside one long step (a server's answer): windows repaint,
    // and a Cancel press is kept for the next pumpEvents. Nothing where there are no windows.
    virtual void whileWaiting() {}

    // An audible hint that a command had nothing to act on.
    virtual void beep() {}

    // Whether a person answers each question as it is asked. False when nobody can (no terminal)
    // and when the answers were given in advance (the command line's --yes and --no): questions
    // raised by outside input, such as a group named in a message, are then not asked at all.
    virtual bool personAnswers() const { return true; }

    // Convenience for the common boxes.
    void inform(const std::string &text) { messageBox(BoxKind::Information, Buttons::Ok, text); }
    void warn(const std::string &text) { messageBox(BoxKind::Warning, Buttons::Ok, text); }
    void error(const std::string &text) { messageBox(BoxKind::Error, Buttons::Ok, text); }
    bool confirm(const std::string &text) {
        return messageBox(BoxKind::Confirmation, Buttons::YesNo, text) == Answer::Yes;
    }
};

} // namespace orv::core
