// The mail-store choice of the options and the setup wizard: a Maildir++ folder or an IMAP account,
// what makes it usable, where each part is kept, and the test that opens it and lists its folders.
#pragma once

#include "core/settings.h"

#include <optional>
#include <string>
#include <vector>

namespace orv::options {

// The [MailStore] section as edited, with the IMAP password (kept in the secret store, never in
// Settings.ini).
struct MailStoreChoice {
    core::MailStoreSettings store;
    std::string password;
};

// The choice the settings hold now.
MailStoreChoice mailStoreChoiceOf(const core::Settings &settings);

// Why the choice cannot be used, in words for the operator; nullopt when it can. A Maildir choice
// needs a full path (or none: the home's Mail folder); an IMAP choice a host name, a port from 1 to
// 65535, a user name and, when one is named, a readable certificate file.
std::optional<std::string> mailStoreProblem(const MailStoreChoice &choice);

// Puts the choice into the settings (written with the next save; the password to the secret store).
void applyMailStoreChoice(core::Settings &settings, const MailStoreChoice &choice);

// The outcome of "Test": the folders found ("Mail//INBOX" paths) or the store's error in plain words.
struct MailStoreTest {
    bool ok = false;
    std::vector<std::string> folders;
    std::string message; // the text the operator is shown
};

// Opens the store of the choice as a scan would (connecting and logging in for IMAP) and lists its
// folders; changes nothing in the store. appPath is the home the default Maildir folder lies in.
MailStoreTest testMailStore(const MailStoreChoice &choice, const std::string &appPath);

} // namespace orv::options
