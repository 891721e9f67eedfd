// "Test" of the SMTP settings: connects, says EHLO, starts TLS and logs in as a sending would, then
// says NOOP and leaves; never sends mail. Each step is reported with the server's answer.
#pragma once

#include "outgoing/mail/smtp_client.h"

#include <string>
#include <vector>

namespace orv::options {

struct SmtpTestStep {
    std::string name; // "Connect to host:port", "EHLO", "STARTTLS", "Login"
    bool ok = false;
    std::string detail; // the server's reply, or why the step failed
};

struct SmtpTestResult {
    bool ok = false;
    std::vector<SmtpTestStep> steps;
    std::string message; // the steps as the operator reads them
};

// The steps of a connection attempt read from its outcome (the dialogue of SmtpClient::connect).
SmtpTestResult readSmtpTest(const outgoing::SmtpConfig &config, const outgoing::SmtpOutcome &outcome);

// Runs the test against the server of the configuration.
SmtpTestResult testSmtpServer(const outgoing::SmtpConfig &config);

} // namespace orv::options
