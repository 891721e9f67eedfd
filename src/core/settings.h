// The settings store: every option of Settings.ini and its line-list files as members with their
// defaults, loaded by Loadentries and saved by SaveEntries; secrets live in a separate secret store.
#pragma once

#include "core/notification.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::core {

class Operator;
class Logs;
class SecretStore;
class IniFile;

// What is done with a processed message (key AfterProcess).
enum class AfterProcessAction { MarkRead, Move, Delete };
// Which group receives a member posting (key ForwardToWhom); None = no choice made (key left as it was).
enum class ForwardTarget { None, Sender, Subject, Email, All };
// The mail store kind and its connection security (section MailStore).
enum class MailStoreType { Maildir, Imap };
enum class MailStoreSecurity { None, StartTls, Tls };

// RetrieveMethod's values: how the scan and the harvest read mail. Any value but the default inbox
// (the unset -1 too) reads the mail store's folders.
enum RetrieveMethodValue : int { RetrieveFromFolders = 0, RetrieveDefaultInbox = 1 };
// EmailSoftware's values: the mail store with its folder tree, or another mail program (the default
// inbox only); any negative value means not chosen yet, which starts the setup wizard.
enum EmailSoftwareValue : int { EmailSoftwareNotChosen = -1, EmailSoftwareStore = 1, EmailSoftwareOther = 5 };
// ContactRetrieveMethod's values: where the contacts harvest reads (the unset -1 reads the folder).
enum ContactRetrieveValue : int { ContactsFromFolder = 0, ContactsFromAddressBook = 1, ContactsNone = 2 };

// Section [MailStore]: a Maildir++ folder tree or an IMAP account. Its password is a secret.
struct MailStoreSettings {
    std::string Name = "Mail"; // first element of every folder path ("Mail//INBOX")
    MailStoreType Type = MailStoreType::Maildir;
    std::string Path; // Maildir root; empty = home + "Mail/", "%" = home
    std::string Host; // IMAP server
    int Port = 993;   // IMAP port
    MailStoreSecurity Security = MailStoreSecurity::Tls;
    std::string User;   // IMAP login
    std::string CAFile; // extra trusted certificates for a private IMAP server
};

// Texts of the commands whose captions follow the mail software choices; the desktop reads them.
struct CommandCaptions {
    std::string ScanCommand = "Check for New Entries";
    std::string FolderHarvestCommand = "Add Addresses from Mail Folders...";
    std::string ContactsCommand = "Add Addresses from Address Book...";
    bool ContactsCommandVisible = true;
};

// Section [Database] of Settings.ini as the database opener reads it before anything else.
struct DatabaseSection {
    std::string DBPath;
    bool StrictChangeDetection = false;
    bool DBIsExclusive = false;
};

// The address the web-site reminder opens.
inline const char *kMakerWebSite = "https://www.tamberlyn.com/orvantis/";

// DBPath as stored: "%" for the program folder, "%/DB" for its DB subfolder, else the value as typed.
std::string normaliseDBPath(const std::string &value, const std::string &appPath);

// Not thread-safe: the store is read and changed from the front end's thread only; work on another
// thread takes a copy of the values it needs before it starts.
class Settings {
public:
    // appPath and settingsFolder end with "/"; secrets default to the file store of the settings folder.
    Settings(std::string appPath, std::string settingsFolder);
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    const std::string &appPath() const { return appPath_; }
    const std::string &settingsFolder() const { return settingsFolder_; }

    // settings folder + name; for reading, a file missing there but present in the program folder
    // (older installations) is read from the program folder instead.
    std::string SettingsFolder(const std::string &name, bool ForReading) const;

    // Loads the list files and Settings.ini in their fixed order; failures through the operator.
    // False when reading Settings.ini failed (the keys not yet read keep their state).
    bool Loadentries(Operator &op);
    // Saves the database (hook), the list files and Settings.ini; failures through the operator.
    // False when a list file or Settings.ini could not be written.
    bool SaveEntries(Operator &op);

    // Takes in what another program (the command line, a cron job) wrote to Settings.ini, the secret
    // store and the settings folder's list files since this program last read or wrote them, keeping
    // this program's own changes that are not saved yet: a value changed on both sides keeps this
    // program's, a sorted list gets the other program's additions and removals as well as ours. The
    // group list is the database folder's and is left out. False when Settings.ini cannot be read.
    bool Refresh();

    // Section [Database] only (DBPath, StrictChangeDetection, DBIsExclusive), into the members; for
    // the database opener, before Loadentries.
    DatabaseSection LoadDatabaseSection();
    // Writes the current DBPath to section [Database] again (at shut-down); false on failure.
    bool WriteDBPath();

    // The only ways to change EmailSoftware, RetrieveMethod and ContactRetrieveMethod: each does
    // nothing for an unchanged value, else stores it, updates the captions and notifies.
    void SetEmailSoftware(int value);
    void SetRetrieveMethod(int value);
    void SetContactRetrieveMethod(int value);

    // Adds the address in lower case to the blocked list (Never) when AddUnsubscribers is on.
    void AddToUnsubscribersList(const std::string &address);

    // The spin value shown for BounceMax: 10 while bouncing removal is off.
    int BounceMaxSpin() const { return BounceMax > 0 ? BounceMax : 10; }

    // The secret store in use (file or keyring); replaceable, e.g. by tests.
    SecretStore &secrets();
    void setSecretStore(std::shared_ptr<SecretStore> store);

    // --- hooks ----------------------------------------------------------------------------------
    Logs *logs = nullptr;                                 // debug lines of SaveEntries
    std::function<void()> SaveDatabase;                   // SaveEntries saves the database before the files
    Notification<> UpdateCategoryListBoxes;               // after the group list is loaded
    Notification<> SetUpWizard;                           // end of Loadentries when EmailSoftware < 0
    std::function<void(const std::string &)> openWebSite; // Yes to the web-site reminder
    Notification<int> onEmailSoftwareChanged, onRetrieveMethodChanged, onContactRetrieveMethodChanged;
    std::function<double()> now; // current date-time as a day serial (tests set it)
    bool askSiteReminder = true; // headless runs record the day but never ask

    CommandCaptions captions;

    // --- line-list files of the settings folder (design contents until a file is read) ----------
    std::vector<std::string> SubAck, UnSubAck, Except, Remstr, Modifystr, Addstr, Cats, WebForms, Signature,
        FwdSignature, Never, Failed;
    std::vector<std::string> Confirm; // Confirm.txt: body of the confirmation e-mail (%TOKEN%, %REQUEST%)

    // --- section Settings: scanning and processing ---------------------------------------------
    std::string MailingListFolder;
    bool AutoScanStartUp = false;
    bool AutoScanDelayed = false;
    int AutoScanDelayedTime = 60;
    AfterProcessAction AfterProcess = AfterProcessAction::Delete;
    std::string MoveFolder;
    bool ProcessAsUnread = false; // read only
    bool FailedMail = false;
    bool RemoveOutofOffice = false;
    bool DeleteDeliveryWarnings = false;
    bool RemoveComplainers = true; // an abuse complaint removes the complaining recipient from every group
    bool OnlyScanSubject = false;
    std::string AddAddress;
    std::string RemoveAddress;
    bool allowfromaddressasentry = true;
    bool ProcessWebForms = false;
    std::string WebFormSubject = "Web Form Submission";
    int ConfirmRequests = 1;   // 0 act at once, 1 confirm requests for another's address, 2 confirm every one
    int ConfirmExpiryDays = 7; // a pending request's token works this many days
    std::string ConfirmSubject = "Mailing List Confirmation: confirm %TOKEN%";
    bool SmartBounces = true; // delivery reports read by their structure, not only by failure phrases
    int EmailSoftware = EmailSoftwareNotChosen; // change through SetEmailSoftware (EmailSoftwareValue)
    int RetrieveMethod = -1;                    // change through SetRetrieveMethod
    int ContactRetrieveMethod = -1;             // change through SetContactRetrieveMethod
    int SenderAddressMethod = 5;
    bool AlwaysShowSenderError = true;
    bool UseRedemption = true;
    int ChokeDownload = 0;

    // --- acknowledgements ---------------------------------------------------------------------
    bool SubAcknowledgement = false;
    bool UnsubAcknowledgement = false;
    std::string AckSubject = "Mailing List Subscription";
    std::string UnAckSubject = "Removal from Mailing List";
    std::string AcknowledgementSubject; // read only
    bool AckManualEntries = false;      // inverse of "Do not send when manually entering or importing"

    // --- groups and entries -------------------------------------------------------------------
    std::string defaultcategory = "Default";
    std::string AlternativeCategory = "Default";
    int WrongCategory = 2; // 0 error list, 1 AlternativeCategory, 2 ask
    bool MultipleCategorySupport = true;
    bool ExceptEnabled = true; // key "Except" (the list of the same name is the vector Except)
    bool AddUnsubscribers = false;
    bool UpdateFieldsofOldEntry = true;
    bool GuessSalutation = true;
    int BounceMax = 10; // 0 = never remove
    int BounceDays = 1;
    bool DefaultNoUserSend = true;

    // --- member postings ----------------------------------------------------------------------
    bool UserSending = false;
    std::string UserSendingFolder;
    bool ForwardAll = false;
    ForwardTarget ForwardToWhom = ForwardTarget::Subject;
    bool MustBelongToGroup = true;
    bool CheckUser = false;
    bool SigOnForward = false;
    // Scans that try to forward a posting whose e-mails failed before it is left with an Errors.txt line.
    int ForwardTries = 5;
    // With CheckUser: the authserv-id of the operator's receiving server, whose Authentication-Results
    // header must vouch for a posting's From address; empty = the From address is taken as it stands.
    std::string TrustedAuthServId;
    // The address book the contacts route reads with ContactRetrieveMethod 1 (a .vcf file); empty =
    // AddressBook.vcf in the settings folder.
    std::string AddressBookFile;

    // --- sending ------------------------------------------------------------------------------
    int EmailMethod = -1;
    int AltSendMethod = -1;
    int MessageRecipientCount = 250;
    std::string DefaultToAddress;
    bool chkhtmlchecked = false;
    bool ReadReceipt = false;
    bool SendLog = false;
    int StaggerDelay = 0;
    bool AlwaysResolveAddresses = true;
    bool SpellChecking = true;
    bool Check4InternetConnection = true;
    std::string DefaultFullName, DefaultFirstName, DefaultSurname, DefaultCompany;

    // --- view, logs, statistics, back-up ------------------------------------------------------
    std::string CurrentMode;
    bool AlwaysStartInInfo = false;
    bool ShowGroupPanel = false;
    bool AllowEditing = false;
    bool MaintainLog = true;
    bool DebugLogging = false;
    bool LogManualEntries = true;
    bool BackUpOnExit = false;
    std::string BackUpFilename;
    bool newbackupfilename = false;
    long LastSiteVisit = 0; // read only; 0 = not recorded

    // --- section Database ---------------------------------------------------------------------
    std::string DBPath;
    bool StrictChangeDetection = false;
    bool DBIsExclusive = false;
    bool LimitDBCache = false;
    int DBCacheSize = 2000;
    bool ShownBigDBWarning = false;

    // --- section Servers ----------------------------------------------------------------------
    std::string SMTPHost;
    int SMTPPort = 25;
    bool SMTPLogon = false;
    std::string SMTPID;
    std::string SmtpPassword; // secret
    std::string SMTPName;
    std::string SMTPEmail;
    std::string DNSHost;
    int DNSTimeOut = 6;
    bool DNSProcessBounce = true;
    int ServerConnections = 100;
    std::string ProfileName;
    std::string ProfilePassword;                              // secret
    MailStoreSecurity SMTPSecurity = MailStoreSecurity::None; // none: STARTTLS when the server offers it
    std::string SMTPCAFile;                                   // extra trusted certificates for SMTP
    std::string SendmailCommand = "/usr/sbin/sendmail -t -i"; // method 0's submission program

    // --- section MailStore --------------------------------------------------------------------
    MailStoreSettings MailStore;
    std::string MailStorePassword; // secret

private:
    bool loadSettingsIni(Operator &op);
    void siteReminder(Operator &op, IniFile &ini, const std::string &writePath);
    bool saveListFiles();
    bool saveSettingsIni();
    void debug(const char *step);

    std::string appPath_, settingsFolder_;
    mutable std::shared_ptr<SecretStore> secrets_;
    std::vector<std::string> unreadable_; // list files that exist but could not be read: never overwritten
    // Each list file as this program last read or wrote it, so that a save applies only this
    // program's changes to what another program wrote meanwhile.
    std::map<std::string, std::vector<std::string>> listsAsRead_;
    // Each key of Settings.ini ("Section.Name") as this program read or last wrote it: its value and
    // the file's text (nullopt: missing). A save leaves a key alone that another program changed
    // since and this one did not, so what the command line set while the desktop ran stays; Refresh
    // tells another program's change from this one's by it.
    struct KeyAsRead {
        std::string value;
        std::optional<std::string> text;
    };
    std::map<std::string, KeyAsRead> keysAsRead_;
    void keepKeysAsRead(const IniFile &ini, bool databaseSection);
};

} // namespace orv::core
