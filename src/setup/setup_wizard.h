// The set-up wizard's rules that are not drawing: the page order and its questions, the accounts
// offered and what one fills, and what Finish changes.
#pragma once

#include "core/operator.h"
#include "core/settings.h"
#include "setup/found_accounts.h"

#include <optional>
#include <string>
#include <vector>

namespace orv::setup {

// EmailSoftware's two choices: the mail store with its folder tree, or another mail program whose
// default inbox only is read.
inline constexpr int kSoftwareMailStore = 1;
inline constexpr int kSoftwareOther = 5;

inline constexpr const char *kCancelQuestion = "Are you sure you want to cancel the setup of Orvantis?";
inline constexpr const char *kNoFolderQuestion =
    "You have not specified the folder ORV should use in the mail store to retrieve Mailing List entries.  "
    "Are you sure you want to continue?";
inline constexpr const char *kAccountsError = "An error was encountered acquiring your e-mail settings";

// Page 1 "Next": page 2 while the mail store is chosen and no list folder is set yet, else page 3.
int pageAfterSoftware(bool useMailStore, const core::Settings &settings);
// Page 3 "Previous": the same choice backwards.
int pageBeforeSender(bool useMailStore, const core::Settings &settings);
// Page 2 "Next": with the mail store chosen and no folder, asks whether to go on without one.
bool mayLeaveFolderPage(core::Operator &op, bool useMailStore, const std::string &folder);
// Cancel: before the first set-up is done, asks whether to cancel it; afterwards closes at once.
bool mayCancel(core::Operator &op, const core::Settings &settings);
// Page 3 finishes by itself when a reply address is already set.
bool finishesAtOnce(const core::Settings &settings);

// The accounts the drop-down offers: every one with a name that does not hold "fax" in any letter
// case, in the order found.
std::vector<FoundAccount> offeredAccounts(const std::vector<FoundAccount> &found);
// The account selected at first: the first default one, else the first; -1 when none is offered.
int firstSelection(const std::vector<FoundAccount> &offered);

// Page 3's boxes.
struct SenderFields {
    std::string replyName, replyEmail, server, port;
    // The server and port boxes show exactly while an account gave a server; hidden, neither is stored.
    bool serverVisible = false;
};
// Choosing an account fills every box from it; an account without a port gives "25".
SenderFields senderOf(const FoundAccount &account);

// What the pages hold when Finish is pressed.
struct WizardAnswers {
    bool useMailStore = true;
    std::string folder; // page 2's folder box ("Mail//Lists")
    SenderFields sender;
    std::optional<core::MailStoreSettings> store; // page 1's store; none leaves [MailStore] as it is
    std::string storePassword;                    // typed on page 1; empty leaves the kept one
};
// Finish: the software choice with the settings that follow from it, the list folder, the SMTP
// server and the sender, the store. Empty boxes leave their settings as they were. The settings
// change in memory and are written with the next save.
void finishSetup(core::Settings &settings, const WizardAnswers &answers);

// The folders of a store that the list folder may be, as "//" paths. Opens the store as the
// settings would with these store values; throws store::MailStoreError when it cannot be read.
std::vector<std::string> listFolderChoices(const core::Settings &settings,
                                           const core::MailStoreSettings &store, const std::string &password);

} // namespace orv::setup
