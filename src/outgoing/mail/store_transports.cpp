// The transports that hand the composed message to other software: method 0 pipes it to the mail
// submission program (a test message opens in the desktop's mail program instead), methods 1 and 2
// put it into the mail store's drafts folder (the one an IMAP server marks \Drafts, else "Drafts") for
// the mail program to send.
#include "outgoing/mail/mail_send.h"

#include "core/files.h"
#include "core/operator.h"
#include "core/settings.h"
#include "outgoing/mail/submission.h"
#include "store/mail_store.h"

#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace orv::outgoing {

namespace {

bool xdgOpen(const std::string &path) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
        }
        ::execlp("xdg-open", "xdg-open", path.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (pid < 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ComposeOptions lfWithBcc() {
    ComposeOptions o;
    o.crlf = false;   // local programs and Maildir files use LF
    o.keepBcc = true; // `sendmail -t` reads (and strips) it; a draft keeps its hidden copies
    return o;
}

} // namespace

SendOutcome TdmMailSend::MAPISend(bool Test, const OutgoingMessage &given, bool ShowErrors) {
    WriteSendLog("");
    WriteSendLog("Sending message with the submission program");
    OutgoingMessage m = given;
    m.isHtml = false; // the body goes as it is, as plain text
    try {
        logRecipients(m);
        ComposedMessage c = composeMessage(m, lfWithBcc());
        std::string error;
        bool ok;
        if (Test) {
            std::string path = core::UniqueFileName(core::TempFolder() + "Orvantis test message.eml");
            std::ofstream(path, std::ios::binary) << c.bytes;
            auto open = openInMailProgram ? openInMailProgram : xdgOpen;
            ok = open(path);
            if (!ok)
                error = "The test message " + path + " could not be opened in the mail program";
        } else {
            SubmissionResult r = runSubmission(s_.settings.SendmailCommand, c.bytes);
            ok = r.ok;
            error = r.error;
        }
        if (!ok)
            return sendFailed("the submission program", "Send Error:", SendOutcome::failed(error),
                              ShowErrors);
        WriteSendLog("SEND OK");
        return SendOutcome::taken();
    } catch (const std::exception &e) {
        return notComposed(e.what(), ShowErrors, false, "Submission Program Sending Error.  ");
    }
}

bool TdmMailSend::storeDraft(const OutgoingMessage &m, std::string &error) {
    ComposedMessage c = composeMessage(m, lfWithBcc());
    auto store = store::openMailStore(s_.settings);
    try {
        store->appendMessage(store->draftsFolder(), c.bytes);
        return true;
    } catch (const store::MailStoreError &e) {
        error = e.what();
        return false;
    }
}

SendOutcome TdmMailSend::CDOSend(bool, const OutgoingMessage &given, bool ShowErrors) {
    WriteSendLog("");
    WriteSendLog("Sending Message with CDO");
    OutgoingMessage m = given;
    m.isHtml = false; // CDO carries plain text only
    try {
        logRecipients(m);
        std::string error;
        if (!storeDraft(m, error))
            return sendFailed("CDO", "Send Error: ", SendOutcome::failed(error), ShowErrors);
        WriteSendLog("SEND OK");
        return SendOutcome::taken();
    } catch (const std::exception &e) {
        return notComposed(e.what(), ShowErrors, true, "CDO Sending Error.  ");
    }
}

SendOutcome TdmMailSend::OLESend(bool, const OutgoingMessage &m, bool ShowErrors) {
    bool redemption = s_.settings.UseRedemption;
    WriteSendLog("");
    WriteSendLog(redemption ? "Sending Message with the mail store" : "Sending Message with OLE");
    try {
        logRecipients(m);
        for (const auto &path : m.attachments) {
            if (::access(path.c_str(), R_OK) != 0) {
                std::string why = "the file cannot be read";
                s_.op.inform("Error attaching the file, " + path + ": " + why);
                throw ComposeError("Error attaching the file, " + path + ": " + why);
            }
        }
        std::string error;
        if (!storeDraft(m, error))
            return sendFailed("OLE", "SEND FAILURE: ", SendOutcome::failed(error), ShowErrors);
        WriteSendLog("SEND OK");
        return SendOutcome::taken();
    } catch (const std::exception &e) {
        return notComposed(e.what(), ShowErrors, false,
                           redemption ? "Mail Store Sending Error.  " : "OLE Sending Sending Error.  ");
    }
}

} // namespace orv::outgoing
