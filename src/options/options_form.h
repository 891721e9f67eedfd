// The options dialog's values away from its controls: which settings and list files it edits, the
// sending-method texts, the rules that enable its controls, and OK's checks and changes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace orv::core {
class Logs;
class Operator;
class Settings;
} // namespace orv::core

namespace orv::options {

// The settings and list files of the dialog while it is open: the settings by key name in the text
// Settings.ini holds ("true", "250", "Move"), the lists by file name ("Never.txt"). OK applies them;
// Cancel drops them, so nothing changes.
struct OptionsForm {
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> lists;

    const std::string &value(const std::string &key) const;
    bool flag(const std::string &key) const;  // a boolean value
    int number(const std::string &key) const; // an integer value (0 when not one)
};

// The keys the dialog edits, in page order.
const std::vector<std::string> &optionsKeys();
// The list files it edits.
const std::vector<std::string> &optionsLists();

// The form filled from the settings as they stand.
OptionsForm readOptions(const core::Settings &settings);

// The text of a sending method (EmailMethod, AltSendMethod); empty for any other code.
std::string SendMethodAsString(int code);

// Page indexes of the dialog, counted from 0.
enum OptionsPage : int {
    PageGroups,
    PageScanning,
    PageWebForms,
    PageAcknowledge,
    PageSendingMail,
    PageUserSending,
    PageSignatures,
    PageExceptions,
    PageSynonyms,
    PageDeliveryFailure,
    PageOther,
    OptionsPageCount
};
// The help topic of a page: 302 for Groups up to 312 for Other.
inline int optionsHelpTopic(int page) {
    return 302 + page;
}

// The controls (by object name) each enabling rule governs, and whether the rule holds for the form
// and the retrieve method: a control is enabled exactly while every rule naming it holds.
std::map<std::string, bool> enabledControls(const OptionsForm &form, int retrieveMethod);

// The folder boxes' text while only the default inbox can be read.
inline const char *kDefaultFolderText = "Default Folder (Inbox)";
// ShowOutlookOptions on the form: with RetrieveMethod other than 0 the folders read "Default Folder
// (Inbox)", a chosen move becomes delete and "All messages" becomes the subject rule; with 0 a folder
// that reads "Default Folder (Inbox)" is emptied.
void showRetrieveMethod(OptionsForm &form, int retrieveMethod);

// What OK found.
enum class OptionsVerdict {
    Accepted,        // every check passed; the settings were changed and saved
    Stay,            // a check refused (its message shown); nothing changed
    StayUserSending, // the same, and the User Sending page is to be shown
};

// OK: the checks in order with their messages (the group checks may add a confirmed group to the
// form's group list, or replace a typed name), then the changes to the settings (the default and
// replacement groups filled in, the restart notice for strict change detection) and SaveEntries.
// A refusal changes nothing in the settings.
OptionsVerdict OptionsOk(OptionsForm &form, core::Settings &settings, core::Operator &op, core::Logs *logs);

} // namespace orv::options
