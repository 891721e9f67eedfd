// Reading the message options of `compose` and `send-test`.
#include "cli/mail_args.h"

#include <fstream>
#include <sstream>

namespace orv::cli {

// --to is the only required option. --cc and --attach come through values(), so each may be an
// empty list. A body file replaces defaultBody whole.
MailArgs readMailArgs(const Args &args, const std::string &defaultSubject, const std::string &defaultBody) {
    MailArgs m;
    m.to = args.values("--to");
    if (m.to.empty())
        throw UsageError("--to ADDRESS is required");
    m.cc = args.values("--cc");
    m.attachments = args.values("--attach");
    m.subject = args.valueOr("--subject", defaultSubject);
    m.html = args.flag("--html");
    m.body = defaultBody;
    if (auto file = args.value("--body-file")) {
        // Binary mode keeps the file's bytes as they are, line endings included.
        std::ifstream in(*file, std::ios::binary);
        // A missing or unreadable file is a UsageError, so the dispatcher prints the command's
        // usage after the message.
        if (!in)
            throw UsageError("cannot read the body file " + *file);
        std::ostringstream s;
        s << in.rdbuf();
        m.body = s.str();
    }
    return m;
}

} // namespace orv::cli
