// The set-up wizard's rules: page order, its questions, the account drop-down and Finish.
#include "setup/setup_wizard.h"

#include "core/text.h"
#include "store/folder_paths.h"
#include "store/mail_store.h"

#include <charconv>

namespace orv::setup {

int pageAfterSoftware(bool useMailStore, const core::Settings &settings) {
    return useMailStore && settings.MailingListFolder.empty() ? 2 : 3;
}

int pageBeforeSender(bool useMailStore, const core::Settings &settings) {
    return pageAfterSoftware(useMailStore, settings) == 2 ? 2 : 1;
}

bool mayLeaveFolderPage(core::Operator &op, bool useMailStore, const std::string &folder) {
    return !useMailStore || !folder.empty() || op.confirm(kNoFolderQuestion);
}

bool mayCancel(core::Operator &op, const core::Settings &settings) {
    return settings.EmailSoftware >= 0 || op.confirm(kCancelQuestion);
}

bool finishesAtOnce(const core::Settings &settings) {
    return !settings.SMTPEmail.empty();
}

std::vector<FoundAccount> offeredAccounts(const std::vector<FoundAccount> &found) {
    std::vector<FoundAccount> offered;
    for (const FoundAccount &a : found)
        if (!a.name.empty() && core::findNoCase(a.name, "FAX") == std::string::npos)
            offered.push_back(a);
    return offered;
}

int firstSelection(const std::vector<FoundAccount> &offered) {
    for (size_t i = 0; i < offered.size(); ++i)
        if (offered[i].isDefault)
            return static_cast<int>(i);
    return offered.empty() ? -1 : 0;
}

SenderFields senderOf(const FoundAccount &account) {
    SenderFields f;
    f.replyName = account.replyName;
    f.replyEmail = account.replyEmail;
    f.server = account.smtpServer;
    f.port = std::to_string(account.smtpPort.value_or(25));
    f.serverVisible = !f.server.empty();
    return f;
}

void finishSetup(core::Settings &settings, const WizardAnswers &answers) {
    const int software = answers.useMailStore ? kSoftwareMailStore : kSoftwareOther;
    if (software != settings.EmailSoftware) {
        settings.SetEmailSoftware(software);
        const bool store = software == kSoftwareMailStore;
        settings.SpellChecking = store;
        settings.SetRetrieveMethod(store ? core::RetrieveFromFolders : core::RetrieveDefaultInbox);
        settings.SetContactRetrieveMethod(store ? core::ContactsFromFolder : core::ContactsFromAddressBook);
        if (!store) {
            // Drafts in the store's folders need the store's full integration; the submission
            // program (0) takes their place.
            for (int *method : {&settings.EmailMethod, &settings.AltSendMethod})
                if (*method == 1 || *method == 2)
                    *method = 0;
        }
    }
    if (answers.useMailStore && !answers.folder.empty())
        settings.MailingListFolder = answers.folder;
    const SenderFields &s = answers.sender;
    if (s.serverVisible) {
        if (!s.server.empty())
            settings.SMTPHost = s.server;
        if (!s.port.empty()) {
            int port = 0;
            auto [end, ec] = std::from_chars(s.port.data(), s.port.data() + s.port.size(), port);
            const bool number = ec == std::errc() && end == s.port.data() + s.port.size();
            settings.SMTPPort = number && port >= 1 && port <= 65535 ? port : 25;
        }
    }
    if (!s.replyEmail.empty())
        settings.SMTPEmail = s.replyEmail;
    if (!s.replyName.empty())
        settings.SMTPName = s.replyName;
    if (answers.store)
        settings.MailStore = *answers.store;
    if (!answers.storePassword.empty())
        settings.MailStorePassword = answers.storePassword;
}

std::vector<std::string> listFolderChoices(const core::Settings &settings,
                                           const core::MailStoreSettings &store,
                                           const std::string &password) {
    core::Settings probe(settings.appPath(), settings.settingsFolder());
    probe.MailStore = store;
    probe.MailStorePassword = password.empty() ? settings.MailStorePassword : password;
    std::unique_ptr<store::MailStore> opened = store::openMailStore(probe);
    std::vector<std::string> paths;
    for (const store::FolderNode &node : store::folderTree(*opened, store.Name))
        if (store::folderSelectable(node))
            paths.push_back(node.path);
    return paths;
}

} // namespace orv::setup
