// The discovery of the user's mail accounts: the readers in their order, and what they share.
#include "setup/account_readers.h"
#include "setup/config_text.h"

#include "core/text.h"

#include <cstdlib>
#include <sys/stat.h>

namespace orv::setup {

namespace {
std::string environmentFolder(const char *name) {
    const char *value = std::getenv(name);
    // The XDG rules: an unset, empty or relative value is ignored.
    return value && value[0] == '/' ? core::withSlash(value) : std::string();
}
} // namespace

UserFolders UserFolders::of(const std::string &home) {
    const std::string h = core::withSlash(home);
    return {h, h + ".config/", h + ".local/share/"};
}

UserFolders UserFolders::fromEnvironment() {
    const char *home = std::getenv("HOME");
    UserFolders folders = of(home ? home : "/");
    if (std::string config = environmentFolder("XDG_CONFIG_HOME"); !config.empty())
        folders.configHome = config;
    if (std::string data = environmentFolder("XDG_DATA_HOME"); !data.empty())
        folders.dataHome = data;
    return folders;
}

void guardedFile(const std::string &path, Discovery &found, const std::function<void()> &work) {
    const size_t accounts = found.accounts.size(), maildirs = found.maildirs.size();
    try {
        work();
    } catch (const std::exception &) {
        found.accounts.resize(accounts);
        found.maildirs.resize(maildirs);
        found.skipped.push_back(path);
    }
}

void withConfigFile(const std::string &path, Discovery &found,
                    const std::function<void(const std::string &text)> &parse) {
    guardedFile(path, found, [&] {
        if (std::optional<std::string> text = readConfigFile(path))
            parse(*text);
    });
}

void addMaildir(const std::string &folder, Discovery &found) {
    std::string dir;
    for (const std::string &candidate :
         {folder, core::withSlash(folder) + "INBOX", core::withSlash(folder) + "Inbox"}) {
        if (isMaildir(candidate)) {
            dir = candidate;
            break;
        }
    }
    if (dir.empty())
        return;
    char *real = ::realpath(dir.c_str(), nullptr);
    const std::string path = real ? std::string(real) : dir;
    std::free(real);
    for (const std::string &known : found.maildirs)
        if (known == path)
            return;
    found.maildirs.push_back(path);
}

core::MailStoreSettings imapStore(const std::string &host, std::optional<int> port,
                                  core::MailStoreSecurity security, const std::string &user) {
    core::MailStoreSettings store;
    store.Type = core::MailStoreType::Imap;
    store.Host = host;
    store.Security = security;
    store.Port = port.value_or(security == core::MailStoreSecurity::Tls ? 993 : 143);
    store.User = user;
    return store;
}

Discovery discoverAccounts(const UserFolders &folders) {
    Discovery found;
    readThunderbird(folders, found);
    readEvolution(folders, found);
    readMsmtp(folders, found);
    readMbsync(folders, found);
    readOfflineImap(folders, found);
    findMaildirs(folders, found);
    return found;
}

} // namespace orv::setup
