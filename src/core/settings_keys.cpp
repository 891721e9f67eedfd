// The key table of Settings.ini: one row per key with its encoding and accessors.
#include "core/settings_keys.h"

#include "core/text.h"

#include <algorithm>
#include <climits>

namespace orv::core {

namespace {
bool hasLineBreak(const std::string &v) {
    // Either line-break byte counts, so a lone "\r" is refused as well as "\n".
    return v.find_first_of("\r\n") != std::string::npos;
}

const Settings &D() {
    // Short name for the defaults the load functions fall back to.
    return defaultSettings();
}

// Strict boolean for an operator: "true"/"false" in any letter case.
bool strictBool(const std::string &v, bool &out) {
    // Surrounding blanks are ignored; for any other word out is left unchanged and false is
    // returned.
    std::string t = upperAscii(trim(v));
    if (t != "TRUE" && t != "FALSE")
        return false;
    out = t == "TRUE";
    return true;
}

// Each instantiation binds one bool member of Settings through a member pointer, giving the get,
// set and load entries of one table row.
template <bool Settings::*M> std::string getB(const Settings &s) {
    return boolText(s.*M);
}
template <bool Settings::*M> bool setB(Settings &s, const std::string &v) {
    // Values typed by an operator must be exactly true or false in any case; the lenient reader
    // below is only used for values read from the file.
    return strictBool(v, s.*M);
}
template <bool Settings::*M> void loadB(Settings &s, const std::optional<std::string> &v) {
    // A missing key is passed on as empty text, with the member's default as the fallback.
    s.*M = readBoolText(v.value_or(""), D().*M);
}
template <int Settings::*M> std::string getI(const Settings &s) {
    return std::to_string(s.*M);
}
template <int Settings::*M> bool setI(Settings &s, const std::string &v) {
    // No range check here: assignSetting compares the number with the row's min and max before
    // calling set.
    auto n = parseInteger(v);
    if (!n)
        return false;
    s.*M = static_cast<int>(*n);
    return true;
}
template <int Settings::*M> void loadI(Settings &s, const std::optional<std::string> &v) {
    // Only the int range is checked on load; the row's lo and hi bounds are not applied to values
    // read from the file.
    auto n = v ? parseInteger(*v) : std::nullopt;
    s.*M = (n && *n >= INT_MIN && *n <= INT_MAX) ? static_cast<int>(*n) : D().*M;
}
template <std::string Settings::*M> std::string getT(const Settings &s) {
    return s.*M;
}
template <std::string Settings::*M> bool setT(Settings &s, const std::string &v) {
    if (hasLineBreak(v))
        return false;
    s.*M = v;
    return true;
}
template <std::string Settings::*M> void loadT(Settings &s, const std::optional<std::string> &v) {
    // A key that is present keeps its text even when empty; only an absent key takes the default.
    s.*M = v ? *v : D().*M;
}
// Read-only keys and keys loaded by their own steps: the table's load does nothing.
void noLoad(Settings &, const std::optional<std::string> &) {}

// Row fields in order: section, name, type, flags, choices, min, max, then the get, set and load
// functions; #key makes the INI key spell exactly like the member.
#define B(sec, key, flags)                                                                                   \
    {                                                                                                        \
        sec, #key, KeyType::Boolean, flags, "", 0, 0, getB<&Settings::key>, setB<&Settings::key>,            \
            loadB<&Settings::key>                                                                            \
    }
#define I(sec, key, lo, hi)                                                                                  \
    {                                                                                                        \
        sec, #key, KeyType::Integer, 0, "", lo, hi, getI<&Settings::key>, setI<&Settings::key>,              \
            loadI<&Settings::key>                                                                            \
    }
#define T(sec, key)                                                                                          \
    {                                                                                                        \
        sec, #key, KeyType::Text, 0, "", 0, 0, getT<&Settings::key>, setT<&Settings::key>,                   \
            loadT<&Settings::key>                                                                            \
    }
// The INI key is given as a string because it differs from the member name.
#define SECRET(sec, key, member)                                                                             \
    {                                                                                                        \
        sec, key, KeyType::Text, KeySecret, "", 0, 0, [](const Settings &s) { return s.member; },            \
            [](Settings &s, const std::string &v) { return s.member = v, true; }, noLoad                     \
    }

// Integers that go through the three setters.
template <void (Settings::*Setter)(int), int Settings::*M> SettingKey methodKey(const char *name) {
    return {"Settings",
            name,
            KeyType::Integer,
            0,
            "",
            -1,
            5,
            getI<M>,
            [](Settings &s, const std::string &v) {
                auto n = parseInteger(v);
                // Checked here as well as in assignSetting, so a call to set that bypasses
                // assignSetting also refuses values outside -1 to 5.
                if (!n || *n < -1 || *n > 5)
                    return false;
                (s.*Setter)(static_cast<int>(*n));
                return true;
            },
            [](Settings &s, const std::optional<std::string> &v) {
                auto n = v ? parseInteger(*v) : std::nullopt;
                (s.*Setter)((n && *n >= INT_MIN && *n <= INT_MAX) ? static_cast<int>(*n) : D().*M);
            }};
}

std::vector<SettingKey> buildTable() {
    // Short names for the four INI sections used by the rows below.
    const char *S = "Settings", *DB = "Database", *SV = "Servers", *MS = "MailStore";
    // Some load functions read members set by other rows (AfterProcess reads MoveFolder,
    // AlternativeCategory reads defaultcategory), so what they see depends on the order in which
    // rows are loaded.
    std::vector<SettingKey> t = {
        // Scanning and processing of incoming mail.
        T(S, MailingListFolder),
        B(S, AutoScanStartUp, 0),
        B(S, AutoScanDelayed, 0),
        I(S, AutoScanDelayedTime, 5, 1000),
        {S, "AfterProcess", KeyType::Enumeration, 0, "MarkRead|Move|Delete", 0, 0,
         [](const Settings &s) { return std::string(afterProcessText(s.AfterProcess)); },
         [](Settings &s, const std::string &v) {
             // Operator input is trimmed and matched in any letter case; any other word is refused
             // and AfterProcess keeps its value.
             std::string u = upperAscii(trim(v));
             if (u == "MARKREAD")
                 s.AfterProcess = AfterProcessAction::MarkRead;
             else if (u == "MOVE")
                 s.AfterProcess = AfterProcessAction::Move;
             else if (u == "DELETE")
                 s.AfterProcess = AfterProcessAction::Delete;
             else
                 return false;
             return true;
         },
         [](Settings &s, const std::optional<std::string> &v) {
             // From the file, anything unrecognised or missing means Delete, and Move is kept only
             // while MoveFolder is non-empty at the moment this runs; "move" with an empty folder
             // also becomes Delete.
             std::string u = upperAscii(v.value_or(""));
             if (u == "MARKREAD")
                 s.AfterProcess = AfterProcessAction::MarkRead;
             else if (u == "MOVE" && !s.MoveFolder.empty())
                 s.AfterProcess = AfterProcessAction::Move;
             else
                 s.AfterProcess = AfterProcessAction::Delete;
         }},
        T(S, MoveFolder),
        {S, "ProcessAsUnread", KeyType::Boolean, KeyReadOnly, "", 0, 0, getB<&Settings::ProcessAsUnread>,
         setB<&Settings::ProcessAsUnread>,
         [](Settings &s, const std::optional<std::string> &v) {
             // A missing value counts as false; when true it forces AfterProcess to MarkRead,
             // overriding what that row loaded if it ran first.
             s.ProcessAsUnread = readBoolText(v.value_or(""), false);
             if (s.ProcessAsUnread)
                 s.AfterProcess = AfterProcessAction::MarkRead;
         }},
        B(S, FailedMail, 0),
        B(S, RemoveOutofOffice, 0),
        B(S, DeleteDeliveryWarnings, 0),
        B(S, RemoveComplainers, 0),
        B(S, OnlyScanSubject, 0),
        T(S, AddAddress),
        T(S, RemoveAddress),
        B(S, allowfromaddressasentry, 0),
        B(S, ProcessWebForms, 0),
        T(S, WebFormSubject),
        I(S, ConfirmRequests, 0, 2),
        I(S, ConfirmExpiryDays, 1, 365),
        T(S, ConfirmSubject),
        B(S, SmartBounces, 0),
        methodKey<&Settings::SetEmailSoftware, &Settings::EmailSoftware>("EmailSoftware"),
        methodKey<&Settings::SetRetrieveMethod, &Settings::RetrieveMethod>("RetrieveMethod"),
        methodKey<&Settings::SetContactRetrieveMethod, &Settings::ContactRetrieveMethod>(
            "ContactRetrieveMethod"),
        I(S, SenderAddressMethod, 0, 5),
        B(S, AlwaysShowSenderError, 0),
        B(S, UseRedemption, 0),
        I(S, ChokeDownload, 0, INT_MAX),
        // Acknowledgements.
        B(S, SubAcknowledgement, 0),
        B(S, UnsubAcknowledgement, 0),
        T(S, AckSubject),
        {S, "UnAckSubject", KeyType::Text, 0, "", 0, 0, getT<&Settings::UnAckSubject>,
         setT<&Settings::UnAckSubject>,
         [](Settings &s, const std::optional<std::string> &v) {
             // A missing or empty value leaves UnAckSubject unchanged instead of resetting it to a
             // default.
             if (v && !v->empty())
                 s.UnAckSubject = *v;
         }},
        {S, "AcknowledgementSubject", KeyType::Text, KeyReadOnly, "", 0, 0,
         getT<&Settings::AcknowledgementSubject>, setT<&Settings::AcknowledgementSubject>,
         loadT<&Settings::AcknowledgementSubject>},
        B(S, AckManualEntries, 0),
        // Groups and entries.
        {S, "defaultcategory", KeyType::Text, 0, "", 0, 0, getT<&Settings::defaultcategory>,
         setT<&Settings::defaultcategory>,
         [](Settings &s, const std::optional<std::string> &v) {
             // Missing or empty falls back to the literal "Default", not to the defaults object.
             s.defaultcategory = (v && !v->empty()) ? *v : "Default";
         }},
        {S, "AlternativeCategory", KeyType::Text, 0, "", 0, 0, getT<&Settings::AlternativeCategory>,
         setT<&Settings::AlternativeCategory>,
         [](Settings &s, const std::optional<std::string> &v) {
             // Missing or empty copies defaultcategory, so it picks up the file's category only if
             // defaultcategory has already been loaded.
             s.AlternativeCategory = (v && !v->empty()) ? *v : s.defaultcategory;
         }},
        // Written although older versions only read it: the options dialog edits it, and a choice
        // that is not kept would be lost at the next start.
        {S, "WrongCategory", KeyType::Integer, 0, "", 0, 2, getI<&Settings::WrongCategory>,
         setI<&Settings::WrongCategory>, loadI<&Settings::WrongCategory>},
        B(S, MultipleCategorySupport, 0),
        {S, "Except", KeyType::Boolean, 0, "", 0, 0, getB<&Settings::ExceptEnabled>,
         setB<&Settings::ExceptEnabled>, loadB<&Settings::ExceptEnabled>},
        B(S, AddUnsubscribers, 0),
        B(S, UpdateFieldsofOldEntry, 0),
        B(S, GuessSalutation, 0),
        {S, "BounceMax", KeyType::Integer, 0, "", 0, 999, getI<&Settings::BounceMax>,
         setI<&Settings::BounceMax>,
         [](Settings &s, const std::optional<std::string> &v) {
             auto n = v ? parseInteger(*v) : std::nullopt;
             // Worked values: missing or not a number gives 10, "-3" or "0" gives 0, "1500" is cut
             // to 999, "25" stays 25.
             s.BounceMax = !n ? 10 : *n <= 0 ? 0 : static_cast<int>(std::min<long>(*n, 999));
         }},
        I(S, BounceDays, 1, 365),
        B(S, DefaultNoUserSend, 0),
        // Member postings.
        B(S, UserSending, 0),
        T(S, UserSendingFolder),
        B(S, ForwardAll, 0),
        {S, "ForwardToWhom", KeyType::Enumeration, 0, "Sender|Subject|Email|All", 0, 0,
         [](const Settings &s) { return std::string(forwardTargetText(s.ForwardToWhom)); },
         [](Settings &s, const std::string &v) {
             // Same pattern as AfterProcess: trimmed, any letter case, unknown words refused with
             // the member unchanged.
             std::string u = upperAscii(trim(v));
             if (u == "SENDER")
                 s.ForwardToWhom = ForwardTarget::Sender;
             else if (u == "SUBJECT")
                 s.ForwardToWhom = ForwardTarget::Subject;
             else if (u == "EMAIL")
                 s.ForwardToWhom = ForwardTarget::Email;
             else if (u == "ALL")
                 s.ForwardToWhom = ForwardTarget::All;
             else
                 return false;
             return true;
         },
         [](Settings &s, const std::optional<std::string> &v) {
             std::string u = upperAscii(v.value_or(""));
             // On load Sender, All and Email are recognised and everything else, including a
             // missing key, becomes Subject; None is never produced here.
             s.ForwardToWhom = u == "SENDER"  ? ForwardTarget::Sender
                               : u == "ALL"   ? ForwardTarget::All
                               : u == "EMAIL" ? ForwardTarget::Email
                                              : ForwardTarget::Subject;
         }},
        B(S, MustBelongToGroup, 0),
        B(S, CheckUser, 0),
        B(S, SigOnForward, 0),
        I(S, ForwardTries, 1, 1000),
        T(S, TrustedAuthServId),
        T(S, AddressBookFile),
        // Sending.
        I(S, EmailMethod, -1, 4),
        I(S, AltSendMethod, -1, 4),
        I(S, MessageRecipientCount, 1, 99999),
        T(S, DefaultToAddress),
        B(S, chkhtmlchecked, 0),
        B(S, ReadReceipt, 0),
        B(S, SendLog, 0),
        I(S, StaggerDelay, 0, INT_MAX),
        B(S, AlwaysResolveAddresses, 0),
        B(S, SpellChecking, 0),
        B(S, Check4InternetConnection, 0),
        T(S, DefaultFullName),
        T(S, DefaultFirstName),
        T(S, DefaultSurname),
        T(S, DefaultCompany),
        // View, logs, statistics and back-up.
        T(S, CurrentMode),
        B(S, AlwaysStartInInfo, 0),
        B(S, ShowGroupPanel, 0),
        B(S, AllowEditing, 0),
        B(S, MaintainLog, 0),
        B(S, DebugLogging, 0),
        B(S, LogManualEntries, 0),
        B(S, BackUpOnExit, 0),
        T(S, BackUpFilename),
        B(S, newbackupfilename, 0),
        {S, "LastSiteVisit", KeyType::Integer, KeyReadOnly, "", 0, INT_MAX,
         [](const Settings &s) {
             // Zero or a negative value is written as empty text rather than a number.
             return s.LastSiteVisit > 0 ? std::to_string(s.LastSiteVisit) : std::string();
         },
         [](Settings &s, const std::string &v) {
             // Blank input clears the value to 0; a negative number or non-number is refused.
             if (trim(v).empty())
                 return s.LastSiteVisit = 0, true;
             auto n = parseInteger(v);
             return n && *n >= 0 ? (s.LastSiteVisit = *n, true) : false;
         },
         noLoad},
        // Section Database.
        T(DB, DBPath),
        B(DB, StrictChangeDetection, 0),
        B(DB, DBIsExclusive, 0),
        B(DB, LimitDBCache, 0),
        I(DB, DBCacheSize, 100, 50000),
        B(DB, ShownBigDBWarning, 0),
        // Section Servers.
        T(SV, SMTPHost),
        I(SV, SMTPPort, 1, 65535),
        B(SV, SMTPLogon, 0),
        T(SV, SMTPID),
        SECRET(SV, "SmtpPassword", SmtpPassword),
        T(SV, SMTPName),
        T(SV, SMTPEmail),
        T(SV, DNSHost),
        I(SV, DNSTimeOut, 1, 3600),
        B(SV, DNSProcessBounce, 0),
        I(SV, ServerConnections, 1, 10000),
        T(SV, ProfileName),
        SECRET(SV, "ProfilePassword", ProfilePassword),
        {SV, "SMTPSecurity", KeyType::Enumeration, 0, "none|starttls|tls", 0, 0,
         [](const Settings &s) { return std::string(mailStoreSecurityText(s.SMTPSecurity)); },
         [](Settings &s, const std::string &v) {
             // The word is validated before the member is touched, so a refused value leaves
             // SMTPSecurity as it was.
             std::string u = upperAscii(trim(v));
             if (u != "NONE" && u != "STARTTLS" && u != "TLS")
                 return false;
             s.SMTPSecurity = u == "NONE"       ? MailStoreSecurity::None
                              : u == "STARTTLS" ? MailStoreSecurity::StartTls
                                                : MailStoreSecurity::Tls;
             return true;
         },
         [](Settings &s, const std::optional<std::string> &v) {
             std::string u = upperAscii(trim(v.value_or("")));
             // Unknown or missing values fall back to None for this key.
             s.SMTPSecurity = u == "STARTTLS" ? MailStoreSecurity::StartTls
                              : u == "TLS"    ? MailStoreSecurity::Tls
                                              : MailStoreSecurity::None;
         }},
        T(SV, SMTPCAFile),
        {SV, "SendmailCommand", KeyType::Text, 0, "", 0, 0, getT<&Settings::SendmailCommand>,
         [](Settings &s, const std::string &v) {
             // Blank commands are refused as well as multi-line ones.
             if (hasLineBreak(v) || trim(v).empty())
                 return false;
             s.SendmailCommand = v;
             return true;
         },
         [](Settings &s, const std::optional<std::string> &v) {
             // A missing or blank command takes the default, so a blank file value does not clear
             // it.
             s.SendmailCommand = (v && !trim(*v).empty()) ? *v : D().SendmailCommand;
         }},
        // Section MailStore.
        {MS, "Name", KeyType::Text, 0, "", 0, 0, [](const Settings &s) { return s.MailStore.Name; },
         [](Settings &s, const std::string &v) {
             // The name starts every folder path: it must be a plain word of its own.
             if (trim(v).empty() || hasLineBreak(v) || v.find("//") != std::string::npos)
                 return false;
             s.MailStore.Name = v;
             return true;
         },
         [](Settings &s, const std::optional<std::string> &v) {
             // Empty or missing takes the default name.
             s.MailStore.Name = (v && !v->empty()) ? *v : D().MailStore.Name;
         }},
        {MS, "Type", KeyType::Enumeration, 0, "maildir|imap", 0, 0,
         [](const Settings &s) { return std::string(mailStoreTypeText(s.MailStore.Type)); },
         [](Settings &s, const std::string &v) {
             // Only maildir and imap, in any letter case, are accepted; the member is assigned
             // after the check.
             std::string u = upperAscii(trim(v));
             if (u != "MAILDIR" && u != "IMAP")
                 return false;
             s.MailStore.Type = u == "IMAP" ? MailStoreType::Imap : MailStoreType::Maildir;
             return true;
         },
         [](Settings &s, const std::optional<std::string> &v) {
             // On load anything other than imap, including a missing key, means Maildir.
             s.MailStore.Type =
                 upperAscii(v.value_or("")) == "IMAP" ? MailStoreType::Imap : MailStoreType::Maildir;
         }},
        {MS, "Path", KeyType::Text, 0, "", 0, 0, [](const Settings &s) { return s.MailStore.Path; },
         [](Settings &s, const std::string &v) {
             // Path, Host, User and CAFile accept any single line, empty text included; a missing
             // key loads as empty rather than a default.
             return hasLineBreak(v) ? false : (s.MailStore.Path = v, true);
         },
         [](Settings &s, const std::optional<std::string> &v) { s.MailStore.Path = v.value_or(""); }},
        {MS, "Host", KeyType::Text, 0, "", 0, 0, [](const Settings &s) { return s.MailStore.Host; },
         [](Settings &s, const std::string &v) {
             return hasLineBreak(v) ? false : (s.MailStore.Host = v, true);
         },
         [](Settings &s, const std::optional<std::string> &v) { s.MailStore.Host = v.value_or(""); }},
        {MS, "Port", KeyType::Integer, 0, "", 1, 65535,
         [](const Settings &s) { return std::to_string(s.MailStore.Port); },
         [](Settings &s, const std::string &v) {
             // The 1 to 65535 bound is applied by assignSetting; load applies it itself and falls
             // back to the default port.
             auto n = parseInteger(v);
             return n ? (s.MailStore.Port = static_cast<int>(*n), true) : false;
         },
         [](Settings &s, const std::optional<std::string> &v) {
             auto n = v ? parseInteger(*v) : std::nullopt;
             s.MailStore.Port = (n && *n >= 1 && *n <= 65535) ? static_cast<int>(*n) : D().MailStore.Port;
         }},
        {MS, "Security", KeyType::Enumeration, 0, "none|starttls|tls", 0, 0,
         [](const Settings &s) { return std::string(mailStoreSecurityText(s.MailStore.Security)); },
         [](Settings &s, const std::string &v) {
             // Operator input is trimmed and must be none, starttls or tls in any letter case.
             std::string u = upperAscii(trim(v));
             if (u == "NONE")
                 s.MailStore.Security = MailStoreSecurity::None;
             else if (u == "STARTTLS")
                 s.MailStore.Security = MailStoreSecurity::StartTls;
             else if (u == "TLS")
                 s.MailStore.Security = MailStoreSecurity::Tls;
             else
                 return false;
             return true;
         },
         [](Settings &s, const std::optional<std::string> &v) {
             // Unlike SMTPSecurity, an unknown or missing value here loads as Tls.
             std::string u = upperAscii(v.value_or(""));
             s.MailStore.Security = u == "NONE"       ? MailStoreSecurity::None
                                    : u == "STARTTLS" ? MailStoreSecurity::StartTls
                                                      : MailStoreSecurity::Tls;
         }},
        {MS, "User", KeyType::Text, 0, "", 0, 0, [](const Settings &s) { return s.MailStore.User; },
         [](Settings &s, const std::string &v) {
             return hasLineBreak(v) ? false : (s.MailStore.User = v, true);
         },
         [](Settings &s, const std::optional<std::string> &v) { s.MailStore.User = v.value_or(""); }},
        SECRET(MS, "Password", MailStorePassword),
        {MS, "CAFile", KeyType::Text, 0, "", 0, 0, [](const Settings &s) { return s.MailStore.CAFile; },
         [](Settings &s, const std::string &v) {
             return hasLineBreak(v) ? false : (s.MailStore.CAFile = v, true);
         },
         [](Settings &s, const std::optional<std::string> &v) { s.MailStore.CAFile = v.value_or(""); }},
    };
    return t;
}
#undef B
#undef I
#undef T
#undef SECRET
} // namespace

const Settings &defaultSettings() {
    // A function-local static is built once on first use, and C++ makes that first construction
    // thread-safe.
    static const Settings defaults("", "");
    return defaults;
}

const std::vector<SettingKey> &settingKeys() {
    // Built once on first call and const afterwards, so pointers returned by findSettingKey stay
    // valid for the rest of the program.
    static const std::vector<SettingKey> table = buildTable();
    return table;
}

const SettingKey *findSettingKey(const std::string &name) {
    // "MailStore.Port" splits at the first dot into section MailStore and key Port; a name without
    // a dot searches every section.
    std::string section, key = name;
    if (auto dot = name.find('.'); dot != std::string::npos) {
        section = name.substr(0, dot);
        key = name.substr(dot + 1);
    }
    const SettingKey *found = nullptr;
    for (const auto &k : settingKeys()) {
        // Both parts compare with sameText; an empty section part matches any section.
        if (!sameText(k.name, key) || (!section.empty() && !sameText(k.section, section)))
            continue;
        if (found)
            return nullptr; // a bare name shared by two sections
        found = &k;
    }
    // nullptr also when nothing matches.
    return found;
}

bool readBoolText(const std::string &text, bool fallback) {
    return ReadBoolSetting(text, fallback);
}

std::string boolText(bool value) {
    return BoolSettingText(value);
}

std::optional<long> parseInteger(const std::string &text) {
    // Worked cases: " 42 " and "+42" give 42, "-7" gives -7; "", "-", "1e3" and "4.0" give
    // nullopt; "3000000000" passes the length check but fails the int range check.
    std::string t = trim(text);
    if (t.empty())
        return std::nullopt;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // At most ten digits after the sign, which limits the length of text handed to stol before the
    // range check.
    if (i == t.size() || t.size() - i > 10)
        return std::nullopt;
    for (size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9')
            return std::nullopt;
    long v = std::stol(t);
    // The result is always within int range, which the casts to int in the rows rely on.
    if (v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return v;
}

const char *afterProcessText(AfterProcessAction a) {
    // Any value other than MarkRead or Move is written as Delete.
    return a == AfterProcessAction::MarkRead ? "MarkRead" : a == AfterProcessAction::Move ? "Move" : "Delete";
}
const char *forwardTargetText(ForwardTarget t) {
    switch (t) {
    case ForwardTarget::Sender:
        return "Sender";
    case ForwardTarget::Subject:
        return "Subject";
    case ForwardTarget::Email:
        return "Email";
    case ForwardTarget::All:
        return "All";
    // None has no text and falls through to the empty string.
    case ForwardTarget::None:
        break;
    }
    return "";
}
const char *mailStoreTypeText(MailStoreType t) {
    // Any type other than Imap is written as maildir.
    return t == MailStoreType::Imap ? "imap" : "maildir";
}
const char *mailStoreSecurityText(MailStoreSecurity s) {
    // Anything other than None and StartTls is written as tls.
    return s == MailStoreSecurity::None ? "none" : s == MailStoreSecurity::StartTls ? "starttls" : "tls";
}

} // namespace orv::core

namespace orv::core {
bool assignSetting(Settings &s, const SettingKey &key, const std::string &value, std::string &why) {
    // why is filled with the reason for the key's type before set runs, so a value refused by set
    // still leaves an explanation; on success it is cleared.
    switch (key.type) {
    case KeyType::Boolean:
        why = "expects true or false";
        break;
    case KeyType::Integer: {
        auto n = parseInteger(value);
        if (!n) {
            why = "expects a whole number";
            return false;
        }
        // The row's min and max are applied here; for example "0" for SMTPPort (1 to 65535) gives
        // "expects a number from 1 to 65535".
        if (*n < key.min || *n > key.max) {
            why = "expects a number from " + std::to_string(key.min) + " to " + std::to_string(key.max);
            return false;
        }
        // Reason kept for a number inside the bounds that set still refuses.
        why = "expects a whole number";
        break;
    }
    case KeyType::Enumeration: {
        // "none|starttls|tls" becomes "expects one of none,starttls,tls".
        std::string words = key.choices;
        for (auto &c : words)
            if (c == '|')
                c = ',';
        why = "expects one of " + words;
        break;
    }
    case KeyType::Text:
        why = "expects one line of text";
        break;
    }
    // set does the real parsing and assignment; the checks above only pre-screen integers.
    if (!key.set(s, value))
        return false;
    why.clear();
    return true;
}
} // namespace orv::core
