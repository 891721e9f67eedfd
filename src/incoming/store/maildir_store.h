// The Maildir++ form of the mail store: the inbox is the root folder with cur/ new/ tmp/, every other
// folder a dot-prefixed folder at the root (".Lists.Archive"), names in IMAP's modified UTF-7.
#pragma once

#include "incoming/store/mail_store.h"

namespace orv::incoming {

class MaildirStore : public MailStore {
public:
    explicit MaildirStore(std::string root); // root ends with "/" or not
    const std::string &root() const { return root_; }
    // The folder's directory (ends with "/").
    std::string folderPath(const std::string &folder) const;
    // Written to tmp/ and synced, then renamed into new/, so a reader never sees half a message.
    std::string appendMessage(const std::string &folder, const std::string &bytes) override;

private:
    std::string root_;
};

// A folder name in IMAP's modified UTF-7 (RFC 3501 5.1.3), as Dovecot names Maildir++ folders.
std::string modifiedUtf7(const std::string &utf8);

} // namespace orv::incoming
