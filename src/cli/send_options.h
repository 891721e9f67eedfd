// The message and recipient options `send` and `schedule add` share: reading them, their usage
// checks, and the draft, settings and recipient choice they make.
#pragma once

#include "app/send_message.h"
#include "cli/args.h"
#include "outgoing/message_body.h"
#include "outgoing/recipients.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orv::cli {

struct CommandContext;

inline const std::set<std::string> kSendValueOptions = {
    "--subject", "--body-file", "--html-file", "--rtf-file",  "--filter", "--recipients", "--to",
    "--cc",      "--attach",    "--image",     "--per-email", "--method", "--stagger"};
inline const std::set<std::string> kSendFlags = {"--all", "--ignore-invalid"};

// A number option of 0 or more (UsageError otherwise); fallback when absent.
int numberOption(const Args &args, const std::string &name, int fallback);

// The usage checks: a subject and exactly one body (unless messageOptional), one recipient mode.
void checkSendArgs(const Args &args, bool messageOptional = false);

// The message the options describe (the body files read; UsageError when one cannot be read).
outgoing::MessageDraft readDraft(const Args &args);

// The lines of --recipients FILE (empty without it); read before the list opens so a bad path is a
// usage error.
std::vector<std::string> readManualList(const Args &args);

// --method, --stagger and --per-email.
app::SendSettings sendSettingsOf(const Args &args);

// The selection --filter names (the list view's filtered tab), else none.
outgoing::ListSelection selectionOf(const Args &args);

// The mode, manual lines and extra To/CC of the options.
app::RecipientChoice recipientChoiceOf(const Args &args, const std::vector<std::string> &manual);

// Before a new sending: the offer of an interrupted one. The exit code when the offer ended the
// command (resumed, or the resume failed); nullopt to go on (nothing waiting, or declined: the new
// sending gives the declined one up, saying so on stderr).
std::optional<int> offerBeforeNewSending(CommandContext &ctx);

// The line on stderr when a declined interrupted sending was given up.
void sayInterruptedGivenUp();

} // namespace orv::cli
