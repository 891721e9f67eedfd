// What the set-up wizard finds of the mail accounts the user already has on this computer: each
// account's sender details, SMTP server and mail store, the Maildir folders, and the files skipped.
#pragma once

#include "core/settings.h"

#include <optional>
#include <string>
#include <vector>

namespace orv::setup {

// The folders searched: the user's home and its XDG configuration and data folders. Tests give a
// fixture home; the desktop takes them from the environment.
struct UserFolders {
    std::string home;       // ends with "/"
    std::string configHome; // $XDG_CONFIG_HOME, else home + ".config/"
    std::string dataHome;   // $XDG_DATA_HOME, else home + ".local/share/"
    // The folders of this home with the XDG defaults.
    static UserFolders of(const std::string &home);
    // The running user's ($HOME, $XDG_CONFIG_HOME, $XDG_DATA_HOME).
    static UserFolders fromEnvironment();
};

// One account of another mail program. Passwords found beside it are never read into it.
struct FoundAccount {
    std::string name;   // the account's own name, as its program shows it
    std::string source; // "Thunderbird", "Evolution", "msmtp", "mbsync", "OfflineIMAP"
    std::string file;   // the file it was read from
    bool isDefault = false;
    std::string replyName, replyEmail;
    std::string smtpServer;
    std::optional<int> smtpPort;
    std::optional<core::MailStoreSettings> store; // an IMAP account (or Maildir folder) it reads
};

struct Discovery {
    std::vector<FoundAccount> accounts;
    std::vector<std::string> maildirs; // Maildir folders (with cur/ and new/), each once
    std::vector<std::string> skipped;  // files that exist but could not be read or understood
};

// Every account and Maildir folder found, read-only: Thunderbird, Evolution, msmtp, mbsync and
// OfflineIMAP in that order, then the Maildir folders. Never throws; a bad file is skipped.
Discovery discoverAccounts(const UserFolders &folders);

} // namespace orv::setup
