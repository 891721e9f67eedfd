// Runs the system's mail submission program (sendmail and its stand-ins) without a shell: the
// command's words as arguments, the message on standard input, never an address on the line.
#pragma once

#include <string>
#include <vector>

namespace orv::outgoing {

struct SubmissionResult {
    bool ok = false;
    std::string error; // the program's own error output, or why it could not run
};

// The command's words, split at blanks; double quotes group words ("/opt/my mailer/sm" -t).
std::vector<std::string> splitCommand(const std::string &command);

SubmissionResult runSubmission(const std::string &command, const std::string &message);

} // namespace orv::outgoing
