// The readers of each mail program's configuration that discoverAccounts runs in its order, and the
// guard that skips a file they cannot read or understand.
#pragma once

#include "setup/found_accounts.h"

#include <functional>
#include <string>

namespace orv::setup {

void readThunderbird(const UserFolders &folders, Discovery &found);
void readEvolution(const UserFolders &folders, Discovery &found);
void readMsmtp(const UserFolders &folders, Discovery &found);
// Each also adds its local Maildir folders to found.maildirs.
void readMbsync(const UserFolders &folders, Discovery &found);
void readOfflineImap(const UserFolders &folders, Discovery &found);
// ~/Maildir and every folder of the mail data folder (~/.local/share/mail/*).
void findMaildirs(const UserFolders &folders, Discovery &found);

// Adds a Maildir folder once: the folder itself when it is one, else its INBOX (or Inbox) when that is.
void addMaildir(const std::string &folder, Discovery &found);

// Runs the work of one file: when it throws, the file is named in found.skipped and whatever the work
// added is taken back.
void guardedFile(const std::string &path, Discovery &found, const std::function<void()> &work);
// Reads one file and hands its text to parse, guarded as above. A missing file is passed over; a file that
// cannot be read, or whose parse throws, is named in found.skipped and whatever parse added is taken back.
void withConfigFile(const std::string &path, Discovery &found,
                    const std::function<void(const std::string &text)> &parse);

// An IMAP store of the given security, with the usual port when none is given.
core::MailStoreSettings imapStore(const std::string &host, std::optional<int> port,
                                  core::MailStoreSecurity security, const std::string &user);

} // namespace orv::setup
