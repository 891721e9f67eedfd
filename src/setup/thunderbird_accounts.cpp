// Thunderbird's accounts from each profile's prefs.js: accounts, incoming servers, identities and SMTP
// servers. Passwords are not kept there, and nothing else is read.
#include "setup/account_readers.h"
#include "setup/config_text.h"

#include "core/text.h"

#include <map>

namespace orv::setup {

using core::trim;

namespace {

using Prefs = std::map<std::string, std::string>;

// The preference file's syntax: calls of user_pref, pref or sticky_pref with a string name and a
// string, number or boolean value, each ended by ";", between blanks and //, /* */ and # comments.
class PrefsParser {
public:
    explicit PrefsParser(const std::string &text) : s_(text) {}

    Prefs parse() {
        Prefs prefs;
        for (skipBlank(); i_ < s_.size(); skipBlank()) {
            std::string call = identifier();
            if (call != "user_pref" && call != "pref" && call != "sticky_pref")
                fail("a preference call expected");
            expect('(');
            std::string name = string();
            expect(',');
            prefs[name] = value();
            expect(')');
            expect(';');
        }
        return prefs;
    }

private:
    [[noreturn]] void fail(const char *what) { throw ConfigError(std::string("prefs.js: ") + what); }
    void skipBlank() {
        while (i_ < s_.size()) {
            if (std::isspace(static_cast<unsigned char>(s_[i_]))) {
                ++i_;
            } else if (s_.compare(i_, 2, "//") == 0 || s_[i_] == '#') {
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
            } else if (s_.compare(i_, 2, "/*") == 0) {
                size_t end = s_.find("*/", i_ + 2);
                if (end == std::string::npos)
                    fail("a comment that is not closed");
                i_ = end + 2;
            } else {
                return;
            }
        }
    }
    void expect(char c) {
        skipBlank();
        if (i_ >= s_.size() || s_[i_] != c)
            fail("unexpected text");
        ++i_;
    }
    std::string identifier() {
        std::string id;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
            id += s_[i_++];
        return id;
    }
    unsigned hexDigits(int n) {
        unsigned v = 0;
        for (int k = 0; k < n; ++k, ++i_) {
            if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_])))
                fail("a bad escape");
            const char c = s_[i_];
            v = v * 16 + static_cast<unsigned>(
                             std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return v;
    }
    // After "\u": one UTF-16 unit, or a surrogate pair written as two escapes, as UTF-8.
    std::string codePoint() {
        unsigned cp = hexDigits(4);
        if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(i_, 2, "\\u") == 0) {
            const size_t at = i_;
            i_ += 2;
            const unsigned low = hexDigits(4);
            if (low >= 0xDC00 && low < 0xE000)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
                i_ = at; // not a pair: the lone unit becomes U+FFFD and the next escape stands alone
        }
        std::string out;
        core::appendUtf8(out, cp);
        return out;
    }
    std::string string() {
        skipBlank();
        if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\''))
            fail("a string expected");
        const char quote = s_[i_++];
        std::string out;
        while (true) {
            if (i_ >= s_.size())
                fail("a string that is not closed");
            char c = s_[i_++];
            if (c == quote)
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size())
                fail("a string that is not closed");
            c = s_[i_++];
            switch (c) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x':
                core::appendUtf8(out, hexDigits(2));
                break;
            case 'u':
                out += codePoint();
                break;
            default:
                out += c;
                break;
            }
        }
    }
    std::string value() {
        skipBlank();
        if (i_ < s_.size() && (s_[i_] == '"' || s_[i_] == '\''))
            return string();
        std::string sign;
        if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+'))
            sign = s_[i_++];
        const std::string v = identifier();
        if (sign.empty() && (v == "true" || v == "false"))
            return v;
        if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
            fail("a value expected");
        return (sign == "-" ? sign : "") + v;
    }

    const std::string &s_;
    size_t i_ = 0;
};

std::string pref(const Prefs &prefs, const std::string &name) {
    auto it = prefs.find(name);
    return it == prefs.end() ? std::string() : it->second;
}

std::optional<int> prefPort(const Prefs &prefs, const std::string &name) {
    const std::string v = pref(prefs, name);
    if (v.empty() || v == "0")
        return std::nullopt; // Thunderbird's "the usual port"
    return portNumber(v);
}

std::vector<std::string> keyList(const std::string &text) {
    return core::SplitToList(text, ",", false, false);
}

core::MailStoreSecurity socketSecurity(const std::string &socketType) {
    // 0 plain, 1 STARTTLS when offered, 2 STARTTLS always, 3 TLS from the start.
    if (socketType == "3")
        return core::MailStoreSecurity::Tls;
    if (socketType == "1" || socketType == "2")
        return core::MailStoreSecurity::StartTls;
    return core::MailStoreSecurity::None;
}

void readPrefs(const std::string &path, const std::string &text, Discovery &found) {
    const Prefs prefs = PrefsParser(text).parse();
    const std::string defaultAccount = pref(prefs, "mail.accountmanager.defaultaccount");
    std::string defaultSmtp = pref(prefs, "mail.smtp.defaultserver");
    if (defaultSmtp.empty() && !keyList(pref(prefs, "mail.smtpservers")).empty())
        defaultSmtp = keyList(pref(prefs, "mail.smtpservers")).front();
    for (const std::string &account : keyList(pref(prefs, "mail.accountmanager.accounts"))) {
        const std::string server = "mail.server." + pref(prefs, "mail.account." + account + ".server") + ".";
        const std::string type = pref(prefs, server + "type");
        const std::vector<std::string> identities =
            keyList(pref(prefs, "mail.account." + account + ".identities"));
        if (type != "imap" && type != "pop3" && !(type == "none" && !identities.empty()))
            continue; // Local Folders without an identity, news and feed accounts
        FoundAccount a;
        a.source = "Thunderbird";
        a.file = path;
        a.isDefault = account == defaultAccount;
        a.name = pref(prefs, server + "name");
        if (!identities.empty()) {
            const std::string id = "mail.identity." + identities.front() + ".";
            a.replyName = pref(prefs, id + "fullName");
            a.replyEmail = pref(prefs, id + "useremail");
            std::string smtp = pref(prefs, id + "smtpServer");
            if (smtp.empty())
                smtp = defaultSmtp;
            if (!smtp.empty()) {
                a.smtpServer = pref(prefs, "mail.smtpserver." + smtp + ".hostname");
                a.smtpPort = prefPort(prefs, "mail.smtpserver." + smtp + ".port");
            }
        }
        if (type == "imap")
            a.store = imapStore(pref(prefs, server + "hostname"), prefPort(prefs, server + "port"),
                                socketSecurity(pref(prefs, server + "socketType")),
                                pref(prefs, server + "userName"));
        if (a.name.empty())
            a.name = !a.replyEmail.empty() ? a.replyEmail : pref(prefs, server + "hostname");
        found.accounts.push_back(std::move(a));
    }
}

void readProfiles(const std::string &base, Discovery &found) {
    withConfigFile(base + "profiles.ini", found, [&](const std::string &text) {
        const KeyFile ini = parseKeyFile(text, {"=", "#;", false, false});
        for (const KeyFile::Section &s : ini.sections) {
            if (!core::sameText(s.name.substr(0, 7), "Profile"))
                continue;
            const std::string path = ini.value(s.name, "Path");
            if (path.empty())
                continue;
            const bool relative = ini.value(s.name, "IsRelative") != "0";
            const std::string folder = core::withSlash(relative ? base + path : path);
            const std::string prefsFile = folder + "prefs.js";
            withConfigFile(prefsFile, found,
                           [&](const std::string &prefs) { readPrefs(prefsFile, prefs, found); });
        }
    });
}

} // namespace

void readThunderbird(const UserFolders &folders, Discovery &found) {
    // The usual profile folder, then those of the Flatpak and Snap packages.
    for (const char *base : {".thunderbird/", ".var/app/org.mozilla.Thunderbird/.thunderbird/",
                             "snap/thunderbird/common/.thunderbird/"})
        readProfiles(folders.home + base, found);
}

} // namespace orv::setup
