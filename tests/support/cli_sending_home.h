// The home of the command-line sending tests (send, schedule): SMTP settings that point at a local
// sink, a list of subscribers in the group "news", and a message body in body.txt.
#pragma once

#include "support/cli_runner.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::test {

struct CliSendingHome : ::testing::Test {
    TempDir home;
    CliResult run(const std::vector<std::string> &args) { return runOrvantis(home.path(), args); }
    // The settings, then count subscribers "r<firstNumber + i>@example.com" imported into "news" and
    // body.txt written. Fails the test (ASSERT) when a command fails.
    void setUpList(int count, const SmtpSink &sink, int firstNumber);
};

} // namespace orv::test
