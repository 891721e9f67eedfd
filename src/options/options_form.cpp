// The options dialog's form: reading it from the settings, the enabling rules, the retrieve method's
// effect on the folder choices, and OK.
#include "options/options_form.h"

#include "core/logs.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/settings_keys.h"
#include "listdb/group_rules.h"

#include <stdexcept>
#include <utility>

namespace orv::options {

namespace {
using core::Answer;
using core::BoxKind;
using core::Buttons;

// Each text is shown in an information box whose refusal keeps the dialog open.
const char *kWebFormsSubjectMissing =
    "You have selected the option to have ORV process web forms, but have not "
    "entered the subject text so that it can identify relevant messages.";
const char *kNoMemberFolder =
    "You have set the option to allow users to send messages to your list, but have "
    "not specified which folder to scan!";
const char *kNoMoveFolder = "Please select the folder that processed messages should be moved to.";
const char *kRestartNotice = "The changes to the database settings you have made will not take effect until "
                             "you restart the application!";

// One list file and the member that holds it.
struct ListMember {
    // The key of OptionsForm::lists and the name optionsLists reports.
    const char *file;
    // A pointer to member lets readOptions and OptionsOk copy each list in both directions from
    // this single table.
    std::vector<std::string> core::Settings::*list;
};
// The table order is the order of optionsLists.
const ListMember kLists[] = {
    {"Cats.txt", &core::Settings::Cats},           {"WebForms.ddt", &core::Settings::WebForms},
    {"SubAck.txt", &core::Settings::SubAck},       {"UnSubAck.txt", &core::Settings::UnSubAck},
    {"Signature.txt", &core::Settings::Signature}, {"FwdSignature.txt", &core::Settings::FwdSignature},
    {"Except.txt", &core::Settings::Except},       {"Never.txt", &core::Settings::Never},
    {"Addstr.txt", &core::Settings::Addstr},       {"Remstr.txt", &core::Settings::Remstr},
    {"Modifystr.txt", &core::Settings::Modifystr}, {"Failed.txt", &core::Settings::Failed},
};

// An entry in optionsKeys with no SettingKey throws logic_error at the first readOptions or
// OptionsOk, rather than being skipped.
const core::SettingKey &keyOf(const std::string &name) {
    const core::SettingKey *key = core::findSettingKey(name);
    if (!key)
        throw std::logic_error("no setting " + name);
    return *key;
}

// The group check is made against the form's group list (what the operator sees), not the saved one;
// the settings' list is put back on every way out.
class FormGroups {
public:
    // std::exchange puts a copy of the form's groups into settings.Cats and keeps the saved list
    // in saved_. The members are declared in the order they are initialised here, so settings_ is
    // bound before saved_ reads it.
    FormGroups(core::Settings &settings, std::vector<std::string> &formGroups)
        : settings_(settings), form_(formGroups), saved_(std::exchange(settings.Cats, formGroups)) {}
    // Runs on every exit from groupsAccepted, including an early return false or an exception. The
    // form receives the list as the checks left it, and then settings.Cats gets its saved value
    // back.
    ~FormGroups() {
        form_ = std::move(settings_.Cats); // with any group the operator confirmed
        settings_.Cats = std::move(saved_);
    }
    // Deleted copying means the restore can run only once.
    FormGroups(const FormGroups &) = delete;
    FormGroups &operator=(const FormGroups &) = delete;

private:
    core::Settings &settings_;
    std::vector<std::string> &form_;
    std::vector<std::string> saved_;
};

// OK's group checks: the replacement group (when one is chosen) and the default group must each be one
// valid group name; the first refusal is shown and stops the save.
bool groupsAccepted(OptionsForm &form, core::Settings &settings, core::Operator &op) {
    // The scope object is constructed before the GroupRules object, so the rules see the form's
    // groups.
    FormGroups scope(settings, form.lists["Cats.txt"]);
    listdb::GroupRules rules(settings, op);
    // The replacement group is checked first, and only while WrongCategory is "1"; the default
    // group is always checked.
    for (const char *key : {"AlternativeCategory", "defaultcategory"}) {
        if (std::string(key) == "AlternativeCategory" && form.value("WrongCategory") != "1")
            continue;
        // The text is held by reference, so a name the check replaces is written into the form.
        std::string &text = form.values[key];
        if (text.empty())
            continue; // filled in by the later steps
        if (!rules.CheckGroup_Tcombo(text, false))
            return false;
    }
    return true;
}
} // namespace

// A missing key returns a static empty string instead of inserting one, so value leaves the map
// unchanged and the returned reference stays valid.
const std::string &OptionsForm::value(const std::string &key) const {
    static const std::string none;
    auto it = values.find(key);
    return it == values.end() ? none : it->second;
}

// Uses the default false, so a missing key counts as off.
bool OptionsForm::flag(const std::string &key) const {
    return core::readBoolText(value(key), false);
}

// A missing key, or text parseInteger does not accept, gives 0.
int OptionsForm::number(const std::string &key) const {
    auto n = core::parseInteger(value(key));
    return n ? static_cast<int>(*n) : 0;
}

// OptionsOk assigns the settings in this order.
const std::vector<std::string> &optionsKeys() {
    static const std::vector<std::string> keys = {
        // Groups
        "WrongCategory", "AlternativeCategory", "defaultcategory", "MultipleCategorySupport",
        // Scanning
        "MailingListFolder", "AutoScanStartUp", "AutoScanDelayed", "AutoScanDelayedTime", "MoveFolder",
        "AfterProcess",
        // Web Forms
        "ProcessWebForms", "WebFormSubject",
        // Acknowledge
        "SubAcknowledgement", "AckSubject", "UnsubAcknowledgement", "UnAckSubject", "AckManualEntries",
        // Sending Mail
        "EmailMethod", "AltSendMethod", "MessageRecipientCount", "DefaultToAddress", "SendLog",
        // User Sending
        "UserSending", "UserSendingFolder", "ForwardAll", "ForwardToWhom", "CheckUser", "MustBelongToGroup",
        "DefaultNoUserSend",
        // Signatures
        "SigOnForward",
        // Exceptions
        "Except", "AddUnsubscribers",
        // Synonyms
        "AddAddress", "RemoveAddress",
        // Delivery Failure
        "FailedMail", "BounceMax", "DeleteDeliveryWarnings", "RemoveOutofOffice",
        // Other
        "GuessSalutation", "allowfromaddressasentry", "UpdateFieldsofOldEntry", "StrictChangeDetection",
        "LimitDBCache", "DBCacheSize", "MaintainLog", "BackUpFilename", "newbackupfilename", "BackUpOnExit"};
    return keys;
}

const std::vector<std::string> &optionsLists() {
    // Built once, on the first call, from kLists in table order.
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        for (const ListMember &l : kLists)
            out.push_back(l.file);
        return out;
    }();
    return files;
}

// Each value is the setting's text as SettingKey::get renders it; each list is a copy, so edits in
// the form leave the settings alone until OK.
OptionsForm readOptions(const core::Settings &settings) {
    OptionsForm form;
    for (const std::string &name : optionsKeys())
        form.values[name] = keyOf(name).get(settings);
    for (const ListMember &l : kLists)
        form.lists[l.file] = settings.*l.list;
    return form;
}

// Codes 3 and 4 are the SMTP methods whose settings button enabledControls turns on.
std::string SendMethodAsString(int code) {
    switch (code) {
    case 0:
        return "Use MAPI to send via your default Email Client";
    case 1:
        return "Use CDO to send via Microsoft Outlook";
    case 2:
        return "Use OLE to send via Microsoft Outlook";
    case 3:
        return "Use SMTP to send via your ISP's mail server";
    case 4:
        return "Use ORV's internal SMTP Server (direct sending)";
    default:
        return "";
    }
}

// Controls that no rule names are absent from the map. Example: with the default-inbox retrieve
// method and AfterProcess "Move", edtMoveProcessed gets true from the Move rule but false from the
// folders rule, so it ends false.
std::map<std::string, bool> enabledControls(const OptionsForm &form, int retrieveMethod) {
    std::map<std::string, bool> out;
    // A control governed by several rules is enabled only while all of them hold.
    auto rule = [&out](bool holds, std::initializer_list<const char *> controls) {
        for (const char *c : controls) {
            // The first rule to name a control sets its value; each later rule naming it can only
            // turn it off.
            auto [it, fresh] = out.emplace(c, holds);
            if (!fresh)
                it->second = it->second && holds;
        }
    };
    // Any retrieve method other than RetrieveDefaultInbox counts as having folders.
    const bool folders = retrieveMethod != core::RetrieveDefaultInbox;
    const bool subAck = form.flag("SubAcknowledgement"), unsubAck = form.flag("UnsubAcknowledgement");
    const bool userSending = form.flag("UserSending");
    const int method = form.number("EmailMethod"), altMethod = form.number("AltSendMethod");
    rule(form.value("WrongCategory") == "1", {"edtAlternativeCategory"});
    rule(form.flag("AutoScanDelayed"), {"spnAutoScanDelay"});
    rule(folders, {"rdbMoveProcessed", "edtMoveProcessed", "btnMoveProcessed"});
    rule(form.value("AfterProcess") == "Move", {"edtMoveProcessed", "btnMoveProcessed"});
    rule(form.flag("ProcessWebForms"), {"grpWebFormFormat", "lblWebFormSubject", "lblWebFormTags",
                                        "lblWebFormNote", "edtWebFormSubject", "grdForms"});
    rule(subAck, {"lblSubAckSubject", "lblSubAckBody", "edtSubAckSubject", "memSubAck"});
    rule(unsubAck, {"lblUnsubAckSubject", "lblUnsubAckBody", "edtUnsubAckSubject", "memUnsubAck"});
    rule(subAck || unsubAck, {"lblResult", "chkDontAckManualEntries"});
    // A missing or non-numeric count reads as 0 and so enables these controls.
    rule(form.number("MessageRecipientCount") != 1, {"spnmaxsendcount", "lblmaxsendcount", "lblmultiemail"});
    rule(userSending,
         {"grpUserFolder", "grpWhichMessages", "grpForwardTo", "grpUserOther", "grpFwdSignature"});
    // Forwarding choices need both user sending and folders; otherwise they are off even if one
    // rule alone holds.
    rule(userSending && folders, {"rdbForwardAll", "rdbForwardSubject"});
    rule(form.flag("Except"), {"lblExceptions", "lbxexceptions", "btninvalidentries"});
    rule(form.flag("FailedMail"), {"lblfailure", "lbxfailure", "btndeliveryfailure"});
    rule(form.number("BounceMax") > 0, {"spnbouncemax"});
    rule(form.flag("LimitDBCache"), {"spncachesize"});
    rule(method == 3 || method == 4, {"btnSMTPSettings"});
    rule(altMethod == 3 || altMethod == 4, {"btnSMTPSettings2"});
    return out;
}

// With the default inbox, both folder boxes get kDefaultFolderText, Move falls back to Delete and
// ForwardAll is switched off. With any other method, a box still showing that text is emptied, so
// a real folder must be chosen; OK refuses an empty member folder while user sending is on.
void showRetrieveMethod(OptionsForm &form, int retrieveMethod) {
    const char *folders[] = {"MailingListFolder", "UserSendingFolder"};
    if (retrieveMethod == core::RetrieveDefaultInbox) {
        for (const char *f : folders)
            form.values[f] = kDefaultFolderText;
        if (form.value("AfterProcess") == "Move")
            form.values["AfterProcess"] = "Delete";
        if (form.flag("ForwardAll"))
            form.values["ForwardAll"] = core::boolText(false);
        return;
    }
    for (const char *f : folders)
        if (form.value(f) == kDefaultFolderText)
            form.values[f].clear();
}

// Checks run in this order: groups, web forms, user sending, move folder. Each refusal returns
// before any setting is assigned; only the group check may already have changed the form. After
// the checks, the defaults are filled in, the keys and lists are assigned and SaveEntries runs.
OptionsVerdict OptionsOk(OptionsForm &form, core::Settings &settings, core::Operator &op, core::Logs *logs) {
    // Steps are logged only when a Logs is given; nullptr silences them.
    auto debug = [logs](const char *step) {
        if (logs)
            logs->debug("btnOptionsOK", step);
    };
    debug("Commence");
    if (!groupsAccepted(form, settings, op))
        return OptionsVerdict::Stay;
    if (form.flag("ProcessWebForms") && form.value("WebFormSubject").empty()) {
        op.messageBox(BoxKind::Information, Buttons::Ok, kWebFormsSubjectMissing);
        return OptionsVerdict::Stay;
    }
    if (form.flag("UserSending")) {
        const std::string &memberFolder = form.value("UserSendingFolder");
        if (memberFolder.empty()) {
            op.messageBox(BoxKind::Information, Buttons::Ok, kNoMemberFolder);
            return OptionsVerdict::StayUserSending;
        }
        // This check uses the saved RetrieveMethod, not anything in the form.
        if (form.flag("ForwardAll") && (memberFolder == form.value("MailingListFolder") ||
                                        settings.RetrieveMethod == core::RetrieveDefaultInbox)) {
            op.messageBox(BoxKind::Information, Buttons::Ok,
                          "You have set the option to forward all user messages in the folder '" +
                              memberFolder +
                              "'.  However this is the same folder that you have selected to scan for "
                              "Subscribe/Unsuscribe messages.  This would cause all Subscribe/Unsubscribe "
                              "messages to be forwarded to your mailing list.  Please select a new folder!");
            return OptionsVerdict::StayUserSending;
        }
    }
    // A move without a folder would read back as delete at the next start: said now, not later.
    if (form.value("AfterProcess") == "Move" && form.value("MoveFolder").empty()) {
        op.messageBox(BoxKind::Information, Buttons::Ok, kNoMoveFolder);
        return OptionsVerdict::Stay;
    }
    debug("SetLoadAllRecords");
    debug("Other settings");
    // The notice compares against the value before assignment. It only informs; the save still
    // proceeds.
    if (form.flag("StrictChangeDetection") != settings.StrictChangeDetection)
        op.messageBox(BoxKind::Information, Buttons::Ok, kRestartNotice);
    debug("Other Settings");
    // The default is filled first, so the replacement can fall back on it. If both are empty, both
    // become "Default"; if only the replacement is empty and the default is "News", the
    // replacement becomes "News".
    if (form.value("defaultcategory").empty())
        form.values["defaultcategory"] = "Default";
    if (form.value("AlternativeCategory").empty())
        form.values["AlternativeCategory"] = form.value("defaultcategory");
    for (const std::string &name : optionsKeys()) {
        const core::SettingKey &key = keyOf(name);
        // Only keys whose text differs are assigned.
        if (key.get(settings) == form.value(name))
            continue; // unchanged (a forwarding target never chosen stays unchosen)
        std::string why;
        // A value assignSetting refuses throws invalid_argument naming the key and the reason; no
        // verdict is returned.
        if (!core::assignSetting(settings, key, form.value(name), why))
            throw std::invalid_argument("options: " + name + " " + why);
    }
    // The lists are replaced whole, after the keys.
    for (const ListMember &l : kLists)
        settings.*l.list = form.lists[l.file];
    // UpdateCategoryListBoxes runs after the lists are copied, so it sees the new group list
    // before the entries are saved.
    settings.UpdateCategoryListBoxes();
    debug("Save Entries");
    settings.SaveEntries(op);
    debug("End");
    return OptionsVerdict::Accepted;
}

} // namespace orv::options
