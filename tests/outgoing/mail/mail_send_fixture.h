// The mail-send module over a temporary home with a scripted operator, the send log on, and a fake
// submission program that records its arguments and its input.
#pragma once

#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "outgoing/mail/mail_send.h"
#include "support/scripted_operator.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orv::test {

struct MailSendFixture : ::testing::Test {
    TempDir dir;
    core::Settings settings{dir.path(), dir.path()};
    core::Logs logs;
    ScriptedOperator op;
    core::Progress progress{op};
    outgoing::TdmMailSend mail{{settings, logs, op, progress}};

    void SetUp() override {
        settings.SMTPName = "List Owner";
        settings.SMTPEmail = "owner@example.org";
        settings.SendLog = true;
        settings.MailStore.Path = dir.path() + "Mail";
        mail.smtpConnectTimeout = 5;
        mail.smtpResponseTimeout = 5;
        // The fake submission program: arguments one a line, the message as it came on stdin.
        dir.write("fake-sendmail", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir.path() +
                                       "sendmail.args\"\ncat > \"" + dir.path() + "sendmail.in\"\n");
        ::chmod(dir.file("fake-sendmail").c_str(), 0700);
        settings.SendmailCommand = dir.file("fake-sendmail") + " -t -i";
    }
    void TearDown() override { op.verifyDone(); }

    void useSink(const SmtpSink &sink) {
        settings.SMTPHost = "127.0.0.1";
        settings.SMTPPort = sink.port();
    }
    std::vector<std::string> sendLog() const { return dir.lines("SendLog.txt"); }

    // One plain e-mail to the address by the method.
    bool send(int method, const std::vector<std::string> &to = {"alice@example.com"}, bool showErrors = true,
              bool connectEach = true) {
        return mail.SendEmail(false, to, {}, {}, "Subject", "Body text\n", "", false, {}, showErrors, method,
                              connectEach);
    }
};

} // namespace orv::test
