// The IMAP form of the mail store: one connection for the object's life (open one store per pass),
// messages named by their UIDs, each read whole once, the after-process actions by UID.
#pragma once

#include "store/imap_connection.h"

#include <cstdint>
#include <map>
#include <memory>

namespace orv::store {

class ImapStore : public MailStore {
public:
    // Connects on first use. A connection that failed (refused, timed out, login or certificate
    // refused) fails every later call at once with the same reason, so a pass over a dead server
    // ends at its first wait instead of waiting again for every message.
    explicit ImapStore(ImapAccount account);
    ~ImapStore() override;

    // APPEND, with bare LF line ends made CRLF as IMAP wants; the folder is created when missing.
    // Returns "imap://HOST:PORT/FOLDER;UID=N" (no UID when the server does not tell it).
    std::string appendMessage(const std::string &folder, const std::string &bytes) override;

    // The server's folders with their parents, sorted as the Maildir store sorts them; none is a
    // contacts folder. A folder that holds only folders is listed but cannot be read.
    std::vector<StoreFolder> folders() override;
    bool folderExists(const std::string &folder) override;
    std::string createFolder(const std::string &parent, const std::string &name) override;
    // The first folder the server marks \Drafts (in name order), else "Drafts".
    std::string draftsFolder() override;

    // The messages not flagged \Deleted, by UID (the arrival order); unread = without \Seen. The ids
    // hold while the folder lives: once another program has deleted and made it again (the server
    // gives it a new UIDVALIDITY and reuses the UIDs), ids listed before count as gone until the
    // folder is listed again. Nothing keeps UIDs between passes (the scan journal knows messages by
    // Message-ID or digest).
    std::vector<StoreItem> items(const std::string &folder) override;
    // The whole message in one UID FETCH of BODY.PEEK[] (its \Seen flag is left as it is).
    std::optional<std::string> readItem(const std::string &folder, const std::string &id) override;
    // UID MOVE when the server offers MOVE; else UID COPY, \Deleted and, with UIDPLUS, UID EXPUNGE
    // of that message alone. Without UIDPLUS the copied message stays flagged \Deleted for the mail
    // program to expunge (a plain EXPUNGE would also remove what the user flagged); items() skips it.
    bool moveItem(const std::string &folder, const std::string &id, const std::string &target) override;
    // \Seen added.
    bool markRead(const std::string &folder, const std::string &id) override;
    // \Deleted added, then UID EXPUNGE of that message alone when the server has UIDPLUS.
    bool deleteItem(const std::string &folder, const std::string &id) override;

    // The batch forms: one command per set of UIDs (a set lists exactly the messages asked for, so
    // no message in between is touched), each message read whole once.
    size_t readAhead() const override { return kReadAhead; }
    std::vector<std::optional<std::string>> readItems(const std::string &folder,
                                                      const std::vector<std::string> &ids) override;
    void moveItems(const std::string &folder, const std::vector<std::string> &ids,
                   const std::string &target) override;
    void markReadItems(const std::string &folder, const std::vector<std::string> &ids) override;
    void deleteItems(const std::string &folder, const std::vector<std::string> &ids) override;

    static constexpr size_t kReadAhead = 50;

private:
    ImapConnection &connection();
    template <typename F> auto guarded(F &&work) -> decltype(work(std::declval<ImapConnection &>()));
    void select(ImapConnection &c, const std::string &folder);
    // Selects the folder; false when it is not the folder its ids were listed from (another program
    // deleted and made it again: its UIDVALIDITY changed), so those ids now name other messages.
    bool selectListed(ImapConnection &c, const std::string &folder);
    template <typename F>
    void forEachUidSet(const std::string &folder, const std::vector<std::string> &ids, F &&act);
    bool live(ImapConnection &c, const std::string &uid);
    // \Deleted, then UID EXPUNGE of those messages alone when the server has UIDPLUS.
    void expunge(ImapConnection &c, const std::string &uids);
    // Of a UID set, those in the selected folder and not flagged \Deleted.
    std::vector<std::string> liveOf(ImapConnection &c, const std::string &uids);

    ImapAccount account_;
    std::unique_ptr<ImapConnection> connection_;
    std::string selected_;                        // the folder selected on the connection
    std::uint32_t selectedValidity_ = 0;          // its UIDVALIDITY (0: not told)
    std::map<std::string, std::uint32_t> listed_; // UIDVALIDITY of each folder when items() listed it
    std::string broken_;                          // why the connection cannot be used any more
};

// The IMAP account of the [MailStore] settings (the password from the secret store).
struct ImapAccount imapAccountOf(const core::Settings &settings);
// The IMAP account of a [MailStore] section and its password.
struct ImapAccount imapAccountOf(const core::MailStoreSettings &store, const std::string &password);

} // namespace orv::store
