// The Maildir++ form of the mail store: the inbox is the root folder with cur/ new/ tmp/, every other
// folder a dot-prefixed folder at the root (".Lists.Archive"), names in IMAP's modified UTF-7.
#pragma once

#include "store/mail_store.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orv::store {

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

    // Where items() last saw each message of a folder, so a pass needs no directory walk per message.
    // Kept small for folders of 100,000 messages: per message a hash of its id and the index of the
    // rest of its file name (sub-directory and flags, shared by many messages), 16 bytes. Ids whose
    // hashes meet are left out (found by a walk instead).
    class SeenFiles {
    public:
        void clear();
        void reserve(size_t n);
        // During a listing: the file (below the folder) of the id; then sorted() once.
        void add(const std::string &id, const std::string &rel);
        void sorted();
        // "new/NAME" or "cur/NAME:2,S"; empty when not known.
        std::string find(const std::string &id) const;
        void set(const std::string &id, const std::string &rel);
        void erase(const std::string &id);

    private:
        std::uint32_t restOf(const std::string &id, const std::string &rel);
        std::pair<std::uint64_t, std::uint32_t> *at(std::uint64_t hash);
        const std::pair<std::uint64_t, std::uint32_t> *at(std::uint64_t hash) const;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> byHash_; // sorted by hash
        std::vector<std::string> rests_;                              // "new/", "cur/:2,S"
        std::unordered_map<std::string, std::uint32_t> restIndex_;
        std::unordered_map<std::string, std::string> extra_; // found after the listing
    };

    std::string root_;
    std::unordered_map<std::string, SeenFiles> seen_; // per folder directory
};

// A folder name in IMAP's modified UTF-7 (RFC 3501 5.1.3), as Dovecot names Maildir++ folders.
std::string modifiedUtf7(const std::string &utf8);
// The reverse; text that is not valid modified UTF-7 is kept as it stands.
std::string fromModifiedUtf7(const std::string &encoded);

} // namespace orv::store
