// OfflineIMAP's accounts (~/.offlineimaprc, ~/.config/offlineimap/config): the remote IMAP
// repositories and the local Maildir folders; remotepass and the *eval keys are never read.
#include "setup/account_readers.h"
#include "setup/config_text.h"

#include "core/text.h"

namespace orv::setup {

namespace {

void readOfflineImapFile(const std::string &path, const std::string &text, const UserFolders &folders,
                         Discovery &found) {
    const KeyFile ini = parseKeyFile(text, {"=:", "#;", true, false});
    for (const std::string &name : core::SplitToList(ini.value("general", "accounts"), ",", false, false)) {
        const std::string account = "Account " + name;
        const std::string remote = "Repository " + ini.value(account, "remoterepository");
        const std::string local = "Repository " + ini.value(account, "localrepository");
        const std::string localType = core::lowerAscii(ini.value(local, "type"));
        if (localType == "maildir" || localType == "gmailmaildir")
            addMaildir(expandHome(ini.value(local, "localfolders"), folders.home), found);
        const std::string type = core::lowerAscii(ini.value(remote, "type"));
        if (type != "imap" && type != "gmail")
            continue;
        std::string host = ini.value(remote, "remotehost");
        if (host.empty() && type == "gmail")
            host = "imap.gmail.com";
        // TLS from the start unless ssl is off; then STARTTLS unless that is off too.
        auto security = core::MailStoreSecurity::Tls;
        if (ini.get(remote, "ssl") && !yesValue(ini.value(remote, "ssl")))
            security = ini.get(remote, "starttls") && !yesValue(ini.value(remote, "starttls"))
                           ? core::MailStoreSecurity::None
                           : core::MailStoreSecurity::StartTls;
        std::optional<int> port;
        if (!ini.value(remote, "remoteport").empty())
            port = portNumber(ini.value(remote, "remoteport"));
        FoundAccount a;
        a.source = "OfflineIMAP";
        a.file = path;
        a.name = name;
        a.store = imapStore(host, port, security, ini.value(remote, "remoteuser"));
        found.accounts.push_back(std::move(a));
    }
}

} // namespace

void readOfflineImap(const UserFolders &folders, Discovery &found) {
    for (const std::string &path :
         {folders.home + ".offlineimaprc", folders.configHome + "offlineimap/config"})
        withConfigFile(path, found,
                       [&](const std::string &text) { readOfflineImapFile(path, text, folders, found); });
}

} // namespace orv::setup
