// Evolution's accounts from the key files of its sources folder: each mail account's source with its
// identity and the identity's SMTP transport.
#include "setup/account_readers.h"
#include "setup/config_text.h"

#include "core/text.h"

#include <algorithm>
#include <dirent.h>
#include <map>

namespace orv::setup {

namespace {

core::MailStoreSecurity securityMethod(const std::string &method) {
    if (method == "ssl-on-alternate-port")
        return core::MailStoreSecurity::Tls;
    if (method == "starttls-on-standard-port")
        return core::MailStoreSecurity::StartTls;
    return core::MailStoreSecurity::None;
}

std::optional<int> sourcePort(const KeyFile &source) {
    const std::string port = source.value("Authentication", "Port");
    if (port.empty() || port == "0")
        return std::nullopt;
    return portNumber(port);
}

std::vector<std::string> sourceFiles(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 7 && name.ends_with(".source"))
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// One file per source, named by its uid. A mail account's source ([Mail Account]) names its identity
// ([Mail Identity], whose [Mail Submission] names the transport); servers are in [Authentication]
// and [Security].
void readEvolution(const UserFolders &folders, Discovery &found) {
    const std::string folder = folders.configHome + "evolution/sources/";
    std::map<std::string, KeyFile> sources; // by uid
    std::map<std::string, std::string> fileOf;
    for (const std::string &name : sourceFiles(folder)) {
        const std::string uid = name.substr(0, name.size() - 7);
        withConfigFile(folder + name, found, [&](const std::string &text) {
            sources[uid] = parseKeyFile(text, {"=", "#", false, true});
            fileOf[uid] = folder + name;
        });
    }
    for (const auto &[uid, source] : sources) {
        const KeyFile::Section *account = source.section("Mail Account");
        if (!account || core::sameText(source.value("Data Source", "Enabled"), "false"))
            continue;
        const std::string backend = source.value("Mail Account", "BackendName");
        if (backend == "none" || backend == "vfolder")
            continue;
        guardedFile(fileOf.at(uid), found, [&] {
            FoundAccount a;
            a.source = "Evolution";
            a.file = fileOf.at(uid);
            a.name = source.value("Data Source", "DisplayName");
            if (backend == "imapx")
                a.store = imapStore(source.value("Authentication", "Host"), sourcePort(source),
                                    securityMethod(source.value("Security", "Method")),
                                    source.value("Authentication", "User"));
            else if (backend == "maildir")
                addMaildir(expandHome(source.value("Maildir Backend", "Path"), folders.home), found);
            if (auto identity = sources.find(source.value("Mail Account", "IdentityUid"));
                identity != sources.end()) {
                const KeyFile &id = identity->second;
                a.replyName = id.value("Mail Identity", "Name");
                a.replyEmail = id.value("Mail Identity", "Address");
                auto transport = sources.find(id.value("Mail Submission", "TransportUid"));
                if (transport != sources.end() &&
                    transport->second.value("Mail Transport", "BackendName") == "smtp") {
                    a.smtpServer = transport->second.value("Authentication", "Host");
                    a.smtpPort = sourcePort(transport->second);
                }
            }
            found.accounts.push_back(std::move(a));
        });
    }
}

} // namespace orv::setup
