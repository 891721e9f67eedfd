// The sending itself: checks, mail log, the walk over the send list, pauses, cancel and summary.
#include "outgoing/send_run.h"

#include "core/dates.h"
#include "core/files.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/services.h"
#include "listdb/sql.h"
#include "outgoing/attachment_list_text.h"
#include "outgoing/interrupted_sending.h"
#include "outgoing/mail/mail_send.h"
#include "outgoing/recipients_viewer.h"

#include <fstream>
#include <stdexcept>

namespace orv::outgoing {

namespace {
// Send-list rows read at a time: the walk keeps memory flat whatever the list's length.
constexpr int kPage = 1000;
} // namespace

SendRun::SendRun(listdb::Services &services, TdmMailSend &mail, Recipients &recipients, MessageDraft &draft)
    : s_(services), mail_(mail), recipients_(recipients), draft_(draft) {}

std::int64_t SendRun::SaveEmailToSendLog() {
    try {
        listdb::Statement st(
            s_.db->handle(),
            "INSERT INTO maillog (\"Date\", Recipients, RecipientString, RecipientCount, Subject, "
            "Body, IsHTML, CustomHTML, Attachments) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        st.bindAll(core::dateText(core::today(*s_.clock)), recipients_.RecipientDescription(),
                   recipients_.recipientString(), recipients_.sendListCount(), draft_.subject,
                   draft_.customHtmlLoaded ? draft_.customHtml : draft_.editorText, draft_.isHtml,
                   draft_.customHtmlLoaded, attachmentListText(attachments_));
        st.run();
        mailLogIndex_ = sqlite3_last_insert_rowid(s_.db->handle());
        return mailLogIndex_;
    } catch (const std::exception &e) {
        s_.op.warn(std::string("An error was encounterd saving your message to the log: ") + e.what());
        return 0;
    }
}

// The body once per sending (the rich text is converted once, not for every e-mail).
bool SendRun::prepareMessage() {
    try {
        body_ = GetMessageBody(draft_, usedImages_, s_.logs);
    } catch (const std::exception &e) {
        s_.op.inform(e.what());
        return false;
    }
    attachments_ = BuildAttachmentList(draft_, usedImages_);
    date_ = core::dateText(core::today(*s_.clock));
    return true;
}

bool SendRun::checks() {
    core::Settings &settings = *s_.settings;
    if (!prepareMessage())
        return false;
    if (!GetSalutationCheck(s_.op, true, body_, draft_.subject, recipients_.UsesMergeFields,
                            recipients_.RecipientsPerEmail))
        return false;
    if (!CheckSendingFormat(settings, s_.op, draft_.isHtml, smtpSettingsDialog))
        return false;
    RelayQuestion(settings, s_.op, recipients_.RecipientsPerEmail);
    if ((draft_.subject.empty() || body_.size() <= 2) &&
        !s_.op.confirm(
            "You have not entered a subject or a message for this e-mail.  Are you sure you want to "
            "continue?"))
        return false;
    if (recipients_.stale())
        recipients_.generate();
    if (recipients_.stale()) {
        s_.op.warn("Your message could not be sent because your unique recipient list was not generated "
                   "successfully!");
        return false;
    }
    return true;
}

bool SendRun::btnSendClick() {
    core::Settings &settings = *s_.settings;
    if (s_.logs)
        s_.logs->debug("btnSendClick", "Commence");
    if (!checks())
        return false;
    if (SaveEmailToSendLog() > 0) {
        // Kept until the sending ends, so that a cut-off sending can be finished later.
        try {
            saveInterruptedSending(s_.db->folder(),
                                   {s_.db->sendListFile(), mailLogIndex_, settings.EmailMethod,
                                    recipients_.RecipientsPerEmail, recipients_.UsesMergeFields,
                                    recipients_.lbxTo, recipients_.lbxCC});
        } catch (const std::exception &) {
            // Without the record the sending still goes out; it only cannot be resumed.
        }
    }
    if (!CommenceSending(-1, settings.EmailMethod))
        return false;
    closingSummary(settings.EmailMethod);
    if (s_.logs)
        s_.logs->debug("btnSendClick", "End");
    return true;
}

void SendRun::closingSummary(int Method) {
    const core::Settings &settings = *s_.settings;
    std::string suffix;
    if (Method == MethodCDO || Method == MethodOLE)
        suffix = settings.UseRedemption
                     ? "to Outlook (viewable in the Drafts folder).  Click Send/Receive in Outlook "
                       "to commence delivery of the mail."
                     : "to your Outlook Outbox";
    else if (Method == MethodSMTP)
        suffix = "via your ISP's SMTP server";
    else
        suffix = "to your default e-mail software";
    std::string extra;
    if (recipients_.mode() == RecipientMode::Manual && recipients_.ignoreInvalid &&
        !recipients_.rejects().empty()) {
        try {
            const std::string file = settings.SettingsFolder("Rejects.txt", false);
            std::ofstream out(file, std::ios::trunc);
            for (const auto &r : recipients_.rejects())
                out << r << "\r\n";
            if (out)
                extra += "\r\n\r\n" + std::to_string(recipients_.rejects().size()) +
                         " of the specified addresses were rejected as invalid.  The list of invalid files "
                         "has been "
                         "saved to " +
                         file + ".";
        } catch (const std::exception &) {
        }
    }
    if (settings.SendLog)
        extra += "\r\n\r\nA log file has been saved to " + settings.SettingsFolder("SendLog.txt", true) + ".";
    if (Method == MethodServer)
        return;
    summary_ = "Your e-mails to " + std::to_string(recipients_.sendListCount()) +
               " recipients have been sent " + suffix + "." + extra;
    s_.op.inform(summary_);
}

bool SendRun::CommenceSending(int MaxCount, int Method) {
    const core::Settings &settings = *s_.settings;
    if (settings.Check4InternetConnection && (Method == MethodSMTP || Method == MethodServer) &&
        !IsConnectedToInternet(hostLookup) &&
        s_.op.messageBox(
            core::BoxKind::Information, core::Buttons::OkCancelIgnore,
            "You do not appear to be connected to the Internet.  Please connect to the Internet and "
            "then click OK to proceed.") == core::Answer::Cancel)
        return false;
    if (body_.empty() && attachments_.empty() && !prepareMessage())
        return false;
    mail_.HideSendErrors = false;
    // "Show Recipients" of the sending-error dialog shows this sending's list while it runs.
    mail_.ShowRecipients = [this] { ShowRecipients(s_.op, sendListRows(s_.db->handle())); };
    struct Unset {
        TdmMailSend &m;
        ~Unset() { m.ShowRecipients = nullptr; }
    } unset{mail_};
    mail_.WriteSendLog("Commencing Send", true);
    cancelled_ = false;
    connectFailed_ = false;
    try {
        if (Method == MethodServer)
            mail_.SendEmail(false, recipients_.lbxTo, recipients_.lbxCC, {}, draft_.subject, body_, "",
                            draft_.isHtml, attachments_, true, MethodServer, true, MailKind::ListMail);
        else
            SendMailToDB(MaxCount, Method);
    } catch (const std::exception &e) {
        mail_.WriteSendLog(std::string("Error while sending your e-mail: ") + e.what());
        s_.op.warn(std::string("An error was encountered sending your e-mail: ") + e.what());
        return false;
    }
    if (connectFailed_)
        return false; // nothing went out: no summary claims that it did
    if (!recordForResume)
        return true;
    if (!cancelled_ && MaxCount < 1)
        clearInterruptedSending(s_.db->folder());
    else
        DeleteSendTable = false;
    return true;
}

void SendRun::SendMailToDB(int MaxCount, int Method) {
    sqlite3 *db = s_.db->handle();
    const bool skipSent = MaxCount >= 1 || resuming;
    std::int64_t total = MaxCount >= 1
                             ? MaxCount
                             : listdb::queryInt(db, skipSent ? "SELECT count(*) FROM sendlist WHERE Sent = 0"
                                                             : "SELECT count(*) FROM sendlist")
                                   .value_or(0);
    mail_.WriteSendLog("Commencing Batch Send to " + std::to_string(total) + " recipients", true);
    SentCount = 0;
    SkipAllDelays = false;
    FirstEmail = true;
    if (Method == MethodSMTP && !mail_.SMTPConnect()) {
        s_.progress.hideprogress();
        s_.op.inform("An error was encountered connecting to your SMTP Server: \r\n\r\n" + mail_.lastError());
        connectFailed_ = true;
        return;
    }
    s_.db->sendListForMarks();
    core::ProgressGuard guard(s_.progress);
    const int perEmail = recipients_.RecipientsPerEmail;
    std::vector<Row> pending;
    std::string after;
    bool firstPage = true, stop = false;
    const std::string select = "SELECT rowid, Item, Name, Salutation, Surname, Company, Sent FROM sendlist ";
    const std::string limit = " ORDER BY Item LIMIT " + std::to_string(kPage);
    listdb::Statement first(db, select + limit), next(db, select + "WHERE Item > ?" + limit);
    while (!stop) {
        std::vector<std::pair<Row, bool>> rows;
        listdb::Statement &page = firstPage ? first : next;
        page.reset();
        if (!firstPage)
            page.bindAll(after);
        while (page.step())
            rows.push_back({{page.getInt64(0), page.getText(1), page.getText(2), page.getText(3),
                             page.getText(4), page.getText(5)},
                            page.getInt64(6) != 0});
        page.reset();
        if (rows.empty())
            break;
        firstPage = false;
        after = rows.back().first.item;
        for (auto &[row, sent] : rows) {
            if (skipSent && sent)
                continue;
            const std::string item = row.item;
            pending.push_back(std::move(row));
            s_.progress.showprogress(true, SentCount + 1, static_cast<int>(total),
                                     "Sending e-mail to " + item, true, true);
            if (s_.progress.CancelledInWindow()) {
                cancelled_ = true;
                // One per e-mail: the recipient on screen has not been sent to and stays unmarked.
                if (perEmail == 1)
                    pending.pop_back();
                stop = true;
                break;
            }
            if (perEmail <= 1 || static_cast<int>(pending.size()) == perEmail)
                SendBatch(pending, Method);
            ++SentCount;
            if (MaxCount >= 1 && SentCount >= MaxCount) {
                stop = true;
                break;
            }
        }
    }
    if (!pending.empty())
        SendBatch(pending, Method);
    if (Method == MethodSMTP)
        mail_.SMTPDisconnect();
    mail_.WriteSendLog("Send to " + std::to_string(SentCount) + " recipients has been completed");
}

void SendRun::SendBatch(std::vector<Row> &pending, int Method) {
    if (!FirstEmail)
        StaggerPause();
    FirstEmail = false;
    bool ok;
    if (recipients_.RecipientsPerEmail <= 1) {
        const Row &r = pending.back();
        ok = SendMail({r.name, r.salutation, r.surname, r.company, r.item}, {r.item}, {}, Method, false);
    } else {
        std::vector<std::string> bcc;
        bcc.reserve(pending.size());
        for (const auto &r : pending)
            bcc.push_back(r.item);
        ok = SendMail({}, recipients_.lbxTo, bcc, Method, false);
    }
    // Marked only once the e-mail was handed over, in one transaction with each other.
    if (ok) {
        sqlite3 *db = s_.db->handle();
        listdb::Transaction t(db);
        listdb::Statement mark(db, "UPDATE sendlist SET Sent = 1 WHERE rowid = ?");
        for (const auto &r : pending) {
            mark.reset();
            mark.bindAll(r.rowid).run();
        }
        t.commit();
    }
    pending.clear();
}

void SendRun::StaggerPause() {
    const int delay = s_.settings->StaggerDelay;
    if (delay < 1 || SkipAllDelays)
        return;
    switch (s_.op.staggerDialog(delay)) {
    case core::StaggerAnswer::SkipAll:
        SkipAllDelays = true;
        break;
    case core::StaggerAnswer::Cancel:
        s_.progress.cancelPressed();
        break;
    default:
        break;
    }
}

bool SendRun::SendMail(const MergeValues &values, const std::vector<std::string> &to,
                       const std::vector<std::string> &bcc, int Method, bool Test) {
    std::string subject = draft_.subject, body = body_, plain = draft_.editorPlain;
    if (recipients_.UsesMergeFields) {
        const MergeDefaults d = MergeDefaults::from(*s_.settings);
        subject = mergeFields(subject, values, d, date_, MergeTarget::Subject);
        body =
            mergeFields(body, values, d, date_, draft_.isHtml ? MergeTarget::Html : MergeTarget::PlainText);
        plain = mergeFields(plain, values, d, date_, MergeTarget::PlainText);
    }
    return mail_.SendEmail(Test, to, recipients_.lbxCC, bcc, subject, body, plain, draft_.isHtml,
                           attachments_, true, Method, Test, Test ? MailKind::Other : MailKind::ListMail);
}

bool SendRun::SendTest(const std::string &address) {
    mail_.HideSendErrors = false;
    if (!prepareMessage())
        return false;
    if (!GetSalutationCheck(s_.op, true, body_, draft_.subject, recipients_.UsesMergeFields,
                            recipients_.RecipientsPerEmail) ||
        !CheckSendingFormat(*s_.settings, s_.op, draft_.isHtml, smtpSettingsDialog))
        return false;
    const int method = s_.settings->EmailMethod;
    if (method == MethodSMTP || method == MethodServer) {
        if (address.empty())
            return false;
        bool ok = SendMail(testMergeValues(), recipients_.lbxTo, {address}, method, true);
        s_.op.inform("Sending of your test message has completed!");
        return ok;
    }
    return SendMail(testMergeValues(), recipients_.lbxTo, {}, method, true);
}

} // namespace orv::outgoing
