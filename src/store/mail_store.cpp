// The store the [MailStore] settings name: a Maildir++ tree on disk or an IMAP account.
#include "store/mail_store.h"

#include "core/settings.h"
#include "store/imap_store.h"
#include "store/maildir_store.h"

#include <exception>

namespace orv::store {

std::vector<std::optional<std::string>> MailStore::readItems(const std::string &folder,
                                                             const std::vector<std::string> &ids) {
    std::vector<std::optional<std::string>> out;
    out.reserve(ids.size());
    for (const std::string &id : ids)
        out.push_back(readItem(folder, id));
    return out;
}

namespace {
// Acts on every message even when one fails, then throws the first failure: one message that cannot
// be moved keeps no other where it is.
template <typename F> void eachItem(const std::vector<std::string> &ids, F &&act) {
    std::exception_ptr first;
    for (const std::string &id : ids) {
        try {
            act(id);
        } catch (const MailStoreError &) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}
} // namespace

void MailStore::moveItems(const std::string &folder, const std::vector<std::string> &ids,
                          const std::string &target) {
    eachItem(ids, [&](const std::string &id) { moveItem(folder, id, target); });
}

void MailStore::markReadItems(const std::string &folder, const std::vector<std::string> &ids) {
    eachItem(ids, [&](const std::string &id) { markRead(folder, id); });
}

void MailStore::deleteItems(const std::string &folder, const std::vector<std::string> &ids) {
    eachItem(ids, [&](const std::string &id) { deleteItem(folder, id); });
}

std::unique_ptr<MailStore> openMailStore(const core::Settings &s) {
    return openMailStore(s.MailStore, s.MailStorePassword, s.appPath());
}

std::unique_ptr<MailStore> openMailStore(const core::MailStoreSettings &store, const std::string &password,
                                         const std::string &appPath) {
    if (store.Type == core::MailStoreType::Imap)
        return std::make_unique<ImapStore>(imapAccountOf(store, password));
    std::string path = store.Path;
    if (path.empty())
        path = appPath + "Mail/";
    else if (path == "%")
        path = appPath;
    return std::make_unique<MaildirStore>(path);
}

} // namespace orv::store
