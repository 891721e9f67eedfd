// mbsync's accounts (~/.mbsyncrc, ~/.config/isyncrc): its IMAP accounts and its Maildir stores'
// folders; Pass and PassCmd are never read.
#include "setup/account_readers.h"
#include "setup/config_text.h"

#include "core/settings_files.h"
#include "core/text.h"

#include <map>

namespace orv::setup {

using core::sameText;

namespace {

struct Section {
    std::string kind, name;
    std::map<std::string, std::string> values; // keys in lower case
    std::string value(const char *key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};

bool isSectionKeyword(const std::string &word) {
    for (const char *k : {"IMAPAccount", "IMAPStore", "MaildirStore", "Channel", "Group"})
        if (sameText(word, k))
            return true;
    return false;
}

core::MailStoreSecurity tlsType(const Section &s) {
    std::string type = s.value("tlstype");
    if (type.empty())
        type = s.value("ssltype");
    if (type.empty() && yesValue(s.value("useimaps")))
        type = "IMAPS";
    if (sameText(type, "IMAPS"))
        return core::MailStoreSecurity::Tls;
    if (sameText(type, "None"))
        return core::MailStoreSecurity::None;
    return core::MailStoreSecurity::StartTls; // mbsync's default
}

// Sections start with a keyword line (IMAPAccount, IMAPStore, MaildirStore, Channel, Group) and end
// at a blank line. An IMAPAccount, or an IMAPStore with a Host of its own, is an account.
void readMbsyncFile(const std::string &path, const std::string &text, const UserFolders &folders,
                    Discovery &found) {
    std::vector<Section> sections;
    bool open = false;
    for (const std::string &line : core::splitLines(text)) {
        const std::vector<std::string> words = lineWords(line);
        if (words.empty()) {
            if (core::trim(line).empty())
                open = false;
            continue;
        }
        if (isSectionKeyword(words[0])) {
            if (words.size() < 2)
                throw ConfigError("a section without a name");
            sections.push_back({core::lowerAscii(words[0]), words[1], {}});
            open = true;
        } else if (open) {
            if (core::lowerAscii(words[0]) == "pass" || core::lowerAscii(words[0]) == "passcmd")
                continue; // never copied
            sections.back().values[core::lowerAscii(words[0])] = words.size() > 1 ? words[1] : "";
        }
    }
    for (const Section &s : sections) {
        if (s.kind == "maildirstore") {
            const std::string root = expandHome(s.value("path"), folders.home);
            if (!s.value("inbox").empty())
                addMaildir(expandHome(s.value("inbox"), folders.home), found);
            if (!root.empty())
                addMaildir(root, found);
            continue;
        }
        if (s.kind != "imapaccount" && !(s.kind == "imapstore" && !s.value("host").empty()))
            continue;
        FoundAccount a;
        a.source = "mbsync";
        a.file = path;
        a.name = s.name;
        std::optional<int> port;
        if (!s.value("port").empty())
            port = portNumber(s.value("port"));
        a.store = imapStore(s.value("host"), port, tlsType(s), s.value("user"));
        found.accounts.push_back(std::move(a));
    }
}

} // namespace

void readMbsync(const UserFolders &folders, Discovery &found) {
    for (const std::string &path : {folders.configHome + "isyncrc", folders.home + ".mbsyncrc"})
        withConfigFile(path, found,
                       [&](const std::string &text) { readMbsyncFile(path, text, folders, found); });
}

} // namespace orv::setup
