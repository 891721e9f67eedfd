// The store the [MailStore] settings name: a Maildir++ tree on disk or an IMAP account.
#include "incoming/store/mail_store.h"

#include "core/settings.h"
#include "incoming/store/imap_store.h"
#include "incoming/store/maildir_store.h"

namespace orv::incoming {

std::unique_ptr<MailStore> openMailStore(const core::Settings &s) {
    if (s.MailStore.Type == core::MailStoreType::Imap)
        return std::make_unique<ImapStore>(imapAccountOf(s));
    std::string path = s.MailStore.Path;
    if (path.empty())
        path = s.appPath() + "Mail/";
    else if (path == "%")
        path = s.appPath();
    return std::make_unique<MaildirStore>(path);
}

} // namespace orv::incoming
