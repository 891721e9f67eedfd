// The mail store as the rest of the program sees it: a tree of named folders holding messages, each
// message named by an id that stays valid while it sits in its folder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::core {
class Settings;
struct MailStoreSettings;
} // namespace orv::core

namespace orv::store {

struct MailStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The caller stopped waiting for the store (the scan window's "x" during a slow request): what the
// request did is unknown, so the caller ends its work at the next message.
struct MailStoreCancelled : MailStoreError {
    MailStoreCancelled() : MailStoreError("The request to the mail store was cancelled") {}
};

// A folder below the store root: its names from the top down joined by "/" ("Lists/Archive"); "INBOX"
// (or empty) is the inbox.
struct StoreFolder {
    std::string folder;
    bool contacts = false; // a folder of vCard files rather than messages
};

// One message of a folder, in the folder's order (oldest delivery first).
struct StoreItem {
    std::string id;
    bool unread = true;
    std::uint64_t size = 0; // in bytes; 0 when the store does not tell it
};

class MailStore {
public:
    virtual ~MailStore() = default;
    // Stores the message (raw bytes) in the folder, creating the folder when missing. Returns where it
    // went. Throws MailStoreError.
    virtual std::string appendMessage(const std::string &folder, const std::string &bytes) = 0;

    // Every folder of the store, the inbox included, sorted by name (parents before their children).
    virtual std::vector<StoreFolder> folders() = 0;
    virtual bool folderExists(const std::string &folder) = 0;
    // Creates the folder name below parent ("" or "INBOX": at the top). Throws MailStoreError with
    // the reason when the name is unusable or the folder cannot be made.
    virtual std::string createFolder(const std::string &parent, const std::string &name) = 0;

    // The messages of a folder; throws MailStoreError when the folder cannot be read.
    virtual std::vector<StoreItem> items(const std::string &folder) = 0;
    // A message's bytes; nullopt when it has gone (another mail program moved or deleted it).
    virtual std::optional<std::string> readItem(const std::string &folder, const std::string &id) = 0;
    // The after-process actions; false when the message has gone. Throws MailStoreError on failure.
    virtual bool moveItem(const std::string &folder, const std::string &id, const std::string &target) = 0;
    virtual bool markRead(const std::string &folder, const std::string &id) = 0;
    virtual bool deleteItem(const std::string &folder, const std::string &id) = 0;

    // How many messages a pass should ask readItems() for at once: a remote store answers many in
    // one round trip, a local one gains nothing from reading ahead.
    virtual size_t readAhead() const { return 1; }
    // Several messages of a folder, in the order asked; nullopt for one that has gone. The default
    // reads them one by one.
    virtual std::vector<std::optional<std::string>> readItems(const std::string &folder,
                                                              const std::vector<std::string> &ids);
    // The next readItems() will ask for these: a store that can reads them meanwhile (on a thread of
    // its own while the caller handles the messages it has). The default does nothing.
    virtual void readItemsSoon(const std::string &folder, const std::vector<std::string> &ids) {
        (void)folder;
        (void)ids;
    }
    // The after-process actions for several messages at once (one request per set where the store
    // can); messages that have gone are passed over. Throws MailStoreError on failure. The defaults
    // act on them one by one.
    virtual void moveItems(const std::string &folder, const std::vector<std::string> &ids,
                           const std::string &target);
    virtual void markReadItems(const std::string &folder, const std::vector<std::string> &ids);
    virtual void deleteItems(const std::string &folder, const std::vector<std::string> &ids);

    // Where drafts go (the mail program sends them from there): a server's folder marked for drafts
    // (\Drafts, RFC 6154) when there is one, else "Drafts". Throws MailStoreError.
    virtual std::string draftsFolder() { return "Drafts"; }

    // The vCard texts of a contacts folder, one per card file in name order. Throws MailStoreError
    // when the folder cannot be read; a store without contacts folders has none.
    virtual std::vector<std::string> contactCards(const std::string &folder) {
        (void)folder;
        return {};
    }
};

// The store of the [MailStore] settings. An IMAP store connects at its first use.
std::unique_ptr<MailStore> openMailStore(const core::Settings &settings);
// The same for a [MailStore] section not (yet) in the settings, with its password; appPath is the home
// the default Maildir folder ("Mail/") and "%" stand for.
std::unique_ptr<MailStore> openMailStore(const core::MailStoreSettings &store, const std::string &password,
                                         const std::string &appPath);

} // namespace orv::store
