// The mail store as the rest of the program sees it: a tree of named folders holding messages.
// For now it can append a message to a folder (drafts of the store-based transports); the folder scan
// adds reading, moving and flags.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace orv::core {
class Settings;
}

namespace orv::incoming {

struct MailStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class MailStore {
public:
    virtual ~MailStore() = default;
    // Stores the message (raw bytes) in the folder, named below the store root ("Drafts",
    // "Lists/Archive"; empty or "INBOX" is the inbox), creating the folder when missing. Returns
    // where it went. Throws MailStoreError.
    virtual std::string appendMessage(const std::string &folder, const std::string &bytes) = 0;
};

// The store of the [MailStore] settings. Throws MailStoreError for a kind not available here.
std::unique_ptr<MailStore> openMailStore(const core::Settings &settings);

} // namespace orv::incoming
