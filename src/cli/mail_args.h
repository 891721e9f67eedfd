// What `compose` and `send-test` share: the message options read from the command line.
#pragma once

#include "cli/args.h"

#include <string>
#include <vector>

namespace orv::cli {

struct MailArgs {
    std::vector<std::string> to, cc, attachments;
    std::string subject, body;
    bool html = false;
};

// The value options and flags these commands declare.
inline const std::set<std::string> kMailValueOptions = {"--to", "--cc", "--subject", "--body-file",
                                                        "--attach"};

// Reads the options; the body from --body-file (UsageError when it cannot be read).
MailArgs readMailArgs(const Args &args, const std::string &defaultSubject, const std::string &defaultBody);

} // namespace orv::cli
