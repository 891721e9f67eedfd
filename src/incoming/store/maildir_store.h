// The Maildir++ form of the mail store: the inbox is the root folder with cur/ new/ tmp/, every other
// folder a dot-prefixed folder at the root (".Lists.Archive"), names in IMAP's modified UTF-7.
#pragma once

#include "incoming/store/mail_store.h"

#include <unordered_map>

namespace orv::incoming {

class MaildirStore : public MailStore {
public:
    explicit MaildirStore(std::string root); // root ends with "/" or not
    const std::string &root() const { return root_; }
    // The folder's directory (ends with "/").
    std::string folderPath(const std::string &folder) const;
    // Written to tmp/ and synced, then renamed into new/, so a reader never sees half a message.
    std::string appendMessage(const std::string &folder, const std::string &bytes) override;

    std::vector<StoreFolder> folders() override;
    bool folderExists(const std::string &folder) override;
    std::string createFolder(const std::string &parent, const std::string &name) override;
    // Messages in new/ are unread; in cur/ unread unless their flags hold S (seen).
    std::vector<StoreItem> items(const std::string &folder) override;
    std::optional<std::string> readItem(const std::string &folder, const std::string &id) override;
    bool moveItem(const std::string &folder, const std::string &id, const std::string &target) override;
    bool markRead(const std::string &folder, const std::string &id) override;
    bool deleteItem(const std::string &folder, const std::string &id) override;
    // The .vcf files of the folder's directory.
    std::vector<std::string> contactCards(const std::string &folder) override;

private:
    // The message's file below its folder ("new/NAME", "cur/NAME:2,S"), found again when another
    // program renamed it; empty when it has gone.
    std::string locate(const std::string &dir, const std::string &id, bool fresh);
    std::string root_;
    // Where items() last saw each message, per folder directory: saves a directory walk per message.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> seen_;
};

// A folder name in IMAP's modified UTF-7 (RFC 3501 5.1.3), as Dovecot names Maildir++ folders.
std::string modifiedUtf7(const std::string &utf8);
// The reverse; text that is not valid modified UTF-7 is kept as it stands.
std::string fromModifiedUtf7(const std::string &encoded);

} // namespace orv::incoming
