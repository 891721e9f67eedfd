// The settings store's operations: the settings folder, Loadentries and SaveEntries in their fixed
// orders, the three method setters with their captions, the blocked list, the database section.
#include "core/settings.h"

#include "core/dates.h"
#include "core/files.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/secrets.h"
#include "core/settings_files.h"
#include "core/settings_keys.h"
#include "core/shared_list.h"
#include "core/text.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

namespace orv::core {

namespace {
const char *kIni = "Settings.ini";
const char *kLoadError = "Error encountered loading user settings from your settings file!";
const char *kListSaveError =
    "An Error was encountered saving your data files.  Please check that you have "
    "sufficient disk space and the application is run from a write-enabled directory";
const char *kIniSaveError = "Error encountered writing your settings to the registry!";
const char *kReminder = "You have not visited the Tamberlyn web site for over 4 months.  There may be new "
                        "versions of this software or plug-ins available for download.  Would you like to go "
                        "to the Tamberlyn web site now?";

// Settings.ini keys in the order Loadentries reads them. "*Reminder" is the web-site reminder;
// ShowGroupPanel is read only without the record-cache limit. The last keys are restored here although
// the original order leaves them out: the operator expects what he saved to come back.
const char *kLoadOrder[] = {"MailingListFolder",
                            "DefaultFullName",
                            "DefaultFirstName",
                            "DefaultSurname",
                            "DefaultCompany",
                            "AlternativeCategory",
                            "FailedMail",
                            "ShownBigDBWarning",
                            "LimitDBCache",
                            "DBCacheSize",
                            "CurrentMode",
                            "*Reminder",
                            "ShowGroupPanel",
                            "AllowEditing",
                            "SigOnForward",
                            "chkhtmlchecked",
                            "BounceMax",
                            "DefaultToAddress",
                            "RemoveOutofOffice",
                            "DeleteDeliveryWarnings",
                            "RemoveComplainers",
                            "ReadReceipt",
                            "SendLog",
                            "AddUnsubscribers",
                            "MessageRecipientCount",
                            "MultipleCategorySupport",
                            "Except",
                            "SenderAddressMethod",
                            "ChokeDownload",
                            "EmailMethod",
                            "UseRedemption",
                            "SpellChecking",
                            "AlwaysShowSenderError",
                            "AlwaysResolveAddresses",
                            "AcknowledgementSubject",
                            "UnAckSubject",
                            "AckSubject",
                            "AddAddress",
                            "RemoveAddress",
                            "WrongCategory",
                            "ProfileName",
                            "ProfilePassword",
                            "ServerConnections",
                            "SmtpPassword",
                            "SMTPLogon",
                            "AltSendMethod",
                            "RetrieveMethod",
                            "EmailSoftware",
                            "ContactRetrieveMethod",
                            "BounceDays",
                            "AckManualEntries",
                            "SubAcknowledgement",
                            "ProcessWebForms",
                            "WebFormSubject",
                            "StaggerDelay",
                            "SMTPHost",
                            "SMTPPort",
                            "SMTPID",
                            "SMTPName",
                            "SMTPEmail",
                            "DNSHost",
                            "DNSTimeOut",
                            "DNSProcessBounce",
                            "UserSending",
                            "UserSendingFolder",
                            "ForwardAll",
                            "ForwardToWhom",
                            "MustBelongToGroup",
                            "CheckUser",
                            "DefaultNoUserSend",
                            "GuessSalutation",
                            "MaintainLog",
                            "DebugLogging",
                            "AutoScanDelayedTime",
                            "AutoScanDelayed",
                            "AutoScanStartUp",
                            "defaultcategory",
                            "AlternativeCategory",
                            "BackUpOnExit",
                            "BackUpFilename",
                            "newbackupfilename",
                            "allowfromaddressasentry",
                            "UpdateFieldsofOldEntry",
                            "Check4InternetConnection",
                            "LogManualEntries",
                            "OnlyScanSubject",
                            "AlwaysStartInInfo",
                            "MoveFolder",
                            "AfterProcess",
                            "ProcessAsUnread",
                            "UnsubAcknowledgement",
                            "ConfirmRequests",
                            "ConfirmExpiryDays",
                            "ConfirmSubject",
                            "SmartBounces",
                            "MailStore.Name",
                            "MailStore.Type",
                            "MailStore.Path",
                            "MailStore.Host",
                            "MailStore.Port",
                            "MailStore.Security",
                            "MailStore.User",
                            "MailStore.Password",
                            "MailStore.CAFile",
                            "SMTPSecurity",
                            "SMTPCAFile",
                            "SendmailCommand",
                            "TrustedAuthServId",
                            "AddressBookFile",
                            "ForwardTries"};

bool fileExists(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

double nowSerial() {
    return nowDaySerial();
}

// The name a secret is kept under in the secret store.
std::string keyId(const SettingKey &key) {
    return std::string(key.section) + "." + key.name;
}

std::string secretName(const SettingKey &key) {
    return std::string(key.section) == "MailStore" ? std::string("MailStore") + key.name : key.name;
}

// One list file of the settings folder and the member that holds it.
struct ListFile {
    const char *name;
    std::vector<std::string> Settings::*list;
    bool sorted; // held by a sorted list box
};

// The list files in the order SaveEntries writes them.
const ListFile kListFiles[] = {
    {"UnSubAck.txt", &Settings::UnSubAck, false},
    {"SubAck.txt", &Settings::SubAck, false},
    {"Except.txt", &Settings::Except, true},
    {"Remstr.txt", &Settings::Remstr, true},
    {"Modifystr.txt", &Settings::Modifystr, true},
    {"Addstr.txt", &Settings::Addstr, true},
    {"WebForms.ddt", &Settings::WebForms, false},
    {"Signature.txt", &Settings::Signature, false},
    {"FwdSignature.txt", &Settings::FwdSignature, false},
    {"Cats.txt", &Settings::Cats, true},
    {"Never.txt", &Settings::Never, true},
    {"Failed.txt", &Settings::Failed, true},
    {"Confirm.txt", &Settings::Confirm, false},
};

} // namespace

std::string normaliseDBPath(const std::string &value, const std::string &appPath) {
    std::string v = value;
    size_t b = v.find_first_not_of(" \t"), e = v.find_last_not_of(" \t");
    v = b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
    if (v.empty())
        return value;
    std::replace(v.begin(), v.end(), '\\', '/');
    if (v.back() != '/')
        v += '/';
    if (v == appPath)
        return "%";
    if (v == appPath + "DB/")
        return "%/DB";
    return value;
}

Settings::Settings(std::string appPath, std::string settingsFolder)
    : appPath_(std::move(appPath)), settingsFolder_(std::move(settingsFolder)) {
    SubAck = {"Your subscription request has been processed:",
              "",
              "%RESULT%",
              "",
              "If this action was incorrect, please reply to this ",
              "e-mail and advise us of the problem.",
              "",
              "Thank you",
              "",
              "Webmaster"};
    UnSubAck = {"Your request to be removed from our mailing list has ",
                "been processed:",
                "",
                "%RESULT%",
                "",
                "If this action was incorrect, please reply to this ",
                "e-mail and advise us of the problem.",
                "",
                "Thank you",
                "",
                "Webmaster"};
    Except = {"__", "hotmial"};
    Remstr = {"REMOVE", "UNJOIN", "UNSCRIBE", "UNSUBSCRIBE", "UNSUSCRIBE"};
    Modifystr = {"CHANGE", "MODIFY", "UPDATE"};
    Addstr = {"ADD", "JOIN", "SUBSCRIBE", "SUSCRIBE"};
    Confirm = {"We have received a request concerning your address on our mailing list:",
               "",
               "%REQUEST%",
               "",
               "To carry it out, reply to this e-mail keeping its subject, or send us a message",
               "whose first line is:",
               "",
               "confirm %TOKEN%",
               "",
               "If you did not ask for this, ignore this e-mail: nothing will change.",
               "",
               "Thank you",
               "",
               "Webmaster"};
    // Cats stays empty: the database's group list comes first; Loadentries falls back to "default".
    WebForms = {"Action:",  "Email:",   "Group:", "Full Name:", "First Name:", "Surname:",
                "Company:", "Address:", "City:",  "State:",     "Zip:",        "Country:"};
    Never = {"nobody@never-subscribe.invalid"};
    Failed = {"Delivery error",
              "Delivery fail",
              "Delivery has failed",
              "Delivery problem",
              "Delivery Report",
              "Delivery Status",
              "Error delivering",
              "Failed mail",
              "Failure delivery",
              "Failure notice",
              "Mail delivery failed",
              "Mail Error",
              "Mail failed",
              "Mail rejected",
              "Mail Retornado",
              "Mail status report",
              "Mail System Error",
              "Message not deliverable",
              "Message Returned",
              "No such user",
              "no user",
              "Nondeliverable mail",
              "Non-deliverable mail",
              "Non-delivery notification",
              "rejected by system",
              "Rejected Mail",
              "Return Receipt",
              "Returned Mail",
              "Unable to deliver",
              "Undeliverable",
              "Undelivered",
              "Unrecognized recipient",
              "Unzustellbar",
              "User unknown",
              "Zustellungsfehler"};
    now = nowSerial;
}

Settings::~Settings() = default;

SecretStore &Settings::secrets() {
    if (!secrets_)
        secrets_ = makeSecretStore(settingsFolder_);
    return *secrets_;
}

void Settings::setSecretStore(std::shared_ptr<SecretStore> store) {
    secrets_ = std::move(store);
}

std::string Settings::SettingsFolder(const std::string &name, bool ForReading) const {
    std::string path = settingsFolder_ + name;
    if (ForReading && !fileExists(path) && fileExists(appPath_ + name))
        return appPath_ + name;
    return path;
}

void Settings::debug(const char *step) {
    if (logs)
        logs->debug("SaveEntries", step);
}

// ---- Loadentries --------------------------------------------------------------------------------

bool Settings::Loadentries(Operator &op) {
    unreadable_.clear();
    auto readList = [this](const char *name, std::vector<std::string> &into, bool sorted) {
        std::vector<std::string> lines;
        FileRead r = readLineList(SettingsFolder(name, true), lines);
        if (r == FileRead::Failed) {
            unreadable_.push_back(name); // the loading goes on with what the list held
            return;
        }
        if (r == FileRead::Missing) {
            listsAsRead_.erase(name);
            return;
        }
        if (sorted)
            sortListItems(lines);
        listsAsRead_[name] = lines;
        into = std::move(lines);
    };
    readList("SubAck.txt", SubAck, false);
    readList("UnSubAck.txt", UnSubAck, false);
    readList("Except.txt", Except, true);
    readList("Remstr.txt", Remstr, true);
    readList("Modifystr.txt", Modifystr, true);
    readList("Addstr.txt", Addstr, true);
    if (Cats.empty()) {
        readList("Cats.txt", Cats, true);
        if (Cats.empty())
            Cats = {"default"};
    }
    UpdateCategoryListBoxes();
    // The web-form grid has twelve rows: a short file leaves the later rows at their design tags.
    std::vector<std::string> forms;
    readList("WebForms.ddt", forms, false);
    for (size_t i = 0; i < forms.size() && i < WebForms.size(); ++i)
        WebForms[i] = forms[i];
    readList("Signature.txt", Signature, false);
    readList("FwdSignature.txt", FwdSignature, false);
    readList("Never.txt", Never, true);
    readList("Failed.txt", Failed, true);
    readList("Confirm.txt", Confirm, false);

    bool ok = loadSettingsIni(op);
    if (EmailSoftware < 0)
        SetUpWizard();
    return ok;
}

bool Settings::loadSettingsIni(Operator &op) {
    const std::string readPath = SettingsFolder(kIni, true);
    IniFile ini;
    FileRead state = ini.load(readPath);
    for (const char *name : kLoadOrder) {
        try {
            if (state == FileRead::Failed)
                throw std::runtime_error("unreadable settings file");
            std::string n = name;
            if (n == "*Reminder") {
                siteReminder(op, ini, settingsFolder_ + kIni);
                continue;
            }
            if (n == "ShowGroupPanel" && LimitDBCache)
                continue;
            const SettingKey *key = findSettingKey(n);
            if (!key)
                continue;
            std::optional<std::string> raw = ini.get(key->section, key->name);
            if (key->secret()) {
                // An old Settings.ini may still hold it: that value wins and moves out at the next save.
                std::string value = raw.value_or("");
                if (value.empty())
                    value = secrets().get(secretName(*key)).value_or("");
                key->set(*this, value);
                continue;
            }
            key->load(*this, raw);
        } catch (...) {
            op.messageBox(BoxKind::Warning, Buttons::Ok, kLoadError);
            return false;
        }
    }
    keepKeysAsRead(ini, false);
    return true;
}

void Settings::keepKeysAsRead(const IniFile &ini, bool databaseSection) {
    // The database section is read on its own before the database opens (which may change DBPath);
    // reading the other keys keeps what that read found.
    for (const auto &key : settingKeys()) {
        const std::string id = keyId(key);
        const bool inDatabase = std::string(key.section) == "Database";
        if (databaseSection ? inDatabase : !inDatabase || !keysAsRead_.count(id))
            keysAsRead_[id] = {key.get(*this), ini.get(key.section, key.name)};
    }
}

void Settings::siteReminder(Operator &op, IniFile &ini, const std::string &writePath) {
    try {
        std::optional<std::string> raw = ini.get("Settings", "LastSiteVisit");
        std::string text = raw.value_or("");
        if (text.find_first_not_of(" \t") == std::string::npos) {
            LastSiteVisit = static_cast<long>(now());
            ini.set("Settings", "LastSiteVisit", std::to_string(LastSiteVisit));
            ini.save(writePath);
            return;
        }
        auto day = parseInteger(text);
        if (!day)
            return;
        LastSiteVisit = *day;
        if (!(now() > static_cast<double>(*day) + 120) || !askSiteReminder)
            return;
        if (op.messageBox(BoxKind::Information, Buttons::YesNo, kReminder) == Answer::Yes && openWebSite)
            openWebSite(kMakerWebSite);
        LastSiteVisit = 0;
        ini.set("Settings", "LastSiteVisit", "");
        ini.save(writePath);
    } catch (const OperatorAbort &) {
        throw;
    } catch (...) {
        // The reminder never disturbs the loading.
        core::debugCaught("Loadentries", logs);
    }
}

// ---- SaveEntries --------------------------------------------------------------------------------

bool Settings::SaveEntries(Operator &op) {
    debug("Commence");
    if (SaveDatabase)
        SaveDatabase();
    bool ok = true;
    if (!saveListFiles()) {
        op.messageBox(BoxKind::Warning, Buttons::Ok, kListSaveError);
        ok = false;
    }
    debug("Create Ini File");
    if (!saveSettingsIni()) {
        op.messageBox(BoxKind::Warning, Buttons::Ok, kIniSaveError);
        ok = false;
    }
    debug("End");
    return ok;
}

bool Settings::saveListFiles() {
    // Several programs may use the same settings (a cron job, the desktop): under a lock on the
    // folder, each list is read again and only this program's changes are applied to it, so what
    // another program added since (a blocked address, an exception) stays.
    FolderLock lock(settingsFolder_);
    bool ok = true;
    for (const auto &f : kListFiles) {
        if (std::find(unreadable_.begin(), unreadable_.end(), f.name) != unreadable_.end())
            continue; // never replace a file whose contents were not loaded
        const std::string path = settingsFolder_ + f.name;
        std::vector<std::string> lines = this->*f.list;
        if (f.sorted)
            sortListItems(lines);
        std::vector<std::string> current;
        const FileRead now = readLineList(path, current);
        if (now == FileRead::Failed) {
            ok = false; // kept as it is (what it holds cannot be merged), and the rest skipped
            break;
        }
        auto asRead = listsAsRead_.find(f.name);
        if (now == FileRead::Ok && asRead != listsAsRead_.end()) {
            if (asRead->second == lines)
                continue; // not changed here: the file stays as it is, whoever wrote it last
            if (f.sorted) {
                lines = mergeSharedList(asRead->second, lines, current);
                this->*f.list = lines;
            }
            // A text (an acknowledgement, a signature) changed here replaces the file's.
        } else if (now == FileRead::Ok && f.sorted) {
            // Never read by this program: what it holds is added to the file's items.
            lines = mergeSharedList({}, lines, current);
            this->*f.list = lines;
        }
        if (!writeLineList(path, lines)) {
            ok = false;
            break; // the first failure skips the remaining lists, as a full disk would fail them too
        }
        listsAsRead_[f.name] = lines;
    }
    return ok;
}

bool Settings::saveSettingsIni() {
    // Another program (the command line) may have written the file since it was read: under the
    // folder's lock a key it changed there, and this program did not, keeps the file's value.
    FolderLock lock(settingsFolder_);
    IniFile ini;
    ini.load(SettingsFolder(kIni, true)); // keeps keys this version does not know
    DBPath = normaliseDBPath(DBPath, appPath_);
    bool secretsOk = true;
    std::map<std::string, KeyAsRead> written;
    for (const auto &key : settingKeys()) {
        if (key.readOnly())
            continue;
        std::string value = key.get(*this);
        const std::optional<std::string> text = ini.get(key.section, key.name);
        const auto asRead = keysAsRead_.find(keyId(key));
        const bool changedHere = asRead == keysAsRead_.end() || asRead->second.value != value;
        if (key.secret()) {
            if (!changedHere && !text)
                continue; // the secret store keeps what another program put there
            if (secrets().put(secretName(key), value)) {
                ini.remove(key.section, key.name);
                written[keyId(key)] = {value, std::nullopt};
            } else {
                secretsOk = false; // an old value stays where it was rather than being lost
            }
            continue;
        }
        std::string n = key.name;
        if (n == "ForwardToWhom" && ForwardToWhom == ForwardTarget::None)
            continue;
        if (!changedHere && text != asRead->second.text)
            continue; // changed by another program since: its value stays
        const std::string stored = n == "CurrentMode" && AlwaysStartInInfo ? std::string() : value;
        ini.set(key.section, key.name, stored);
        written[keyId(key)] = {value, stored};
    }
    const bool saved = ini.save(settingsFolder_ + kIni);
    if (saved)
        for (const auto &[id, asWritten] : written)
            keysAsRead_[id] = asWritten;
    return saved && secretsOk;
}

// ---- Refresh ------------------------------------------------------------------------------------

bool Settings::Refresh() {
    // The list files: this program's changes since its last read or write applied to what the file
    // holds now (files are replaced whole by a rename, so no lock is needed to read them).
    for (const auto &f : kListFiles) {
        const std::string name = f.name;
        if (name == "Cats.txt" ||
            std::find(unreadable_.begin(), unreadable_.end(), name) != unreadable_.end())
            continue;
        std::vector<std::string> current;
        if (readLineList(SettingsFolder(name, true), current) != FileRead::Ok)
            continue;
        std::vector<std::string> &ours = this->*f.list;
        if (f.list == &Settings::WebForms) {
            // Twelve rows: a short file leaves the later rows as they are, as Loadentries does.
            std::vector<std::string> rows = ours;
            for (size_t i = 0; i < current.size() && i < rows.size(); ++i)
                rows[i] = current[i];
            current = std::move(rows);
        }
        if (f.sorted)
            sortListItems(current);
        auto asRead = listsAsRead_.find(name);
        const bool oursUnchanged = asRead == listsAsRead_.end() || asRead->second == ours;
        if (f.sorted && !oursUnchanged)
            ours = mergeSharedList(asRead->second, ours, current);
        else if (oursUnchanged)
            ours = current;
        listsAsRead_[name] = current;
    }
    // Settings.ini and the secrets: a value another program changed is taken where this program's
    // still is the one it read. Values are compared as a load leaves them ("TRUE" reads as "true").
    IniFile ini;
    if (ini.load(SettingsFolder(kIni, true)) == FileRead::Failed)
        return false;
    Settings scratch(appPath_, settingsFolder_);
    for (const char *name : kLoadOrder) {
        const SettingKey *key = findSettingKey(name);
        if (!key || key->readOnly() || (std::string(name) == "ShowGroupPanel" && LimitDBCache))
            continue; // as Loadentries: the grouping panel is not read with the record cache limited
        std::string theirs;
        if (key->secret()) {
            theirs = ini.get(key->section, key->name).value_or("");
            try {
                if (theirs.empty())
                    theirs = secrets().get(secretName(*key)).value_or("");
            } catch (const SecretStoreError &) {
                core::debugCaught("Refresh", logs);
                continue; // the secret as this program holds it stays
            }
        } else {
            key->load(scratch, ini.get(key->section, key->name));
            theirs = key->get(scratch);
        }
        const std::string id = keyId(*key);
        auto asRead = keysAsRead_.find(id);
        if (asRead != keysAsRead_.end() && asRead->second.value == theirs)
            continue;
        if (asRead == keysAsRead_.end() || key->get(*this) == asRead->second.value) {
            if (key->secret())
                key->set(*this, theirs);
            else
                key->load(*this, theirs);
        }
        keysAsRead_[id] = {theirs, ini.get(key->section, key->name)};
    }
    return true;
}

// ---- Database section and DBInfo.ddt ------------------------------------------------------------

DatabaseSection Settings::LoadDatabaseSection() {
    IniFile ini;
    ini.load(SettingsFolder(kIni, true));
    DBPath = ini.get("Database", "DBPath").value_or("");
    StrictChangeDetection = readBoolText(ini.get("Database", "StrictChangeDetection").value_or(""), false);
    DBIsExclusive = readBoolText(ini.get("Database", "DBIsExclusive").value_or(""), false);
    keepKeysAsRead(ini, true);
    return {DBPath, StrictChangeDetection, DBIsExclusive};
}

bool Settings::WriteDBPath() {
    FolderLock lock(settingsFolder_);
    IniFile ini;
    if (ini.load(SettingsFolder(kIni, true)) == FileRead::Failed)
        return false;
    // A database another program chose meanwhile stays chosen unless this one opened another.
    const auto asRead = keysAsRead_.find("Database.DBPath");
    const std::optional<std::string> text = ini.get("Database", "DBPath");
    if (asRead != keysAsRead_.end() && asRead->second.value == DBPath && text != asRead->second.text)
        return true;
    ini.set("Database", "DBPath", DBPath);
    if (!ini.save(settingsFolder_ + kIni))
        return false;
    keysAsRead_["Database.DBPath"] = {DBPath, DBPath};
    return true;
}

// ---- Setters and the blocked list ---------------------------------------------------------------

void Settings::SetEmailSoftware(int value) {
    if (value == EmailSoftware)
        return;
    EmailSoftware = value;
    if (value == EmailSoftwareStore) {
        captions.ScanCommand = "Check Mail Store for New Entries";
        captions.FolderHarvestCommand = "Add Addresses from Mail Store Folders...";
    } else if (value == EmailSoftwareOther) {
        captions.ScanCommand = "Check for New Entries";
        captions.FolderHarvestCommand = "Add Addresses from Mail Folders...";
    }
    onEmailSoftwareChanged(value);
}

void Settings::SetRetrieveMethod(int value) {
    if (value == RetrieveMethod)
        return;
    RetrieveMethod = value;
    onRetrieveMethodChanged(value);
}

void Settings::SetContactRetrieveMethod(int value) {
    if (value == ContactRetrieveMethod)
        return;
    ContactRetrieveMethod = value;
    captions.ContactsCommandVisible = value != 2;
    if (value == 0)
        captions.ContactsCommand = "Add Addresses from Contacts Folder...";
    else if (value == 1)
        captions.ContactsCommand = "Add Addresses from Address Book...";
    onContactRetrieveMethodChanged(value);
}

void Settings::AddToUnsubscribersList(const std::string &address) {
    if (!AddUnsubscribers)
        return;
    std::string lower = lowerAscii(address);
    if (std::find(Never.begin(), Never.end(), lower) != Never.end())
        return;
    Never.insert(std::upper_bound(Never.begin(), Never.end(), lower, listItemLess), lower);
}

} // namespace orv::core
