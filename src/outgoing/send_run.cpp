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
#include "outgoing/interrupted_sending.h"
#include "outgoing/mail/mail_send.h"
#include "outgoing/mail_log.h"
#include "outgoing/recipients_viewer.h"
#include "outgoing/schedule.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace orv::outgoing {

namespace {
// Send-list rows read at a time: the walk keeps memory flat whatever the list's length.
constexpr int kPage = 1000;
} // namespace

// Only references are kept. The services, mail sender, recipients and draft must outlive this
// SendRun.
SendRun::SendRun(listdb::Services &services, TdmMailSend &mail, Recipients &recipients, MessageDraft &draft)
    : s_(services), mail_(mail), recipients_(recipients), draft_(draft) {}

// Depends on attachments_, which is filled by prepareMessage, so checks() must run first. The
// index is kept in mailLogIndex_, where the resume record and noteInMailLog read it. On failure a
// warning is shown, 0 is returned, and mailLogIndex_ keeps its earlier value.
std::int64_t SendRun::SaveEmailToSendLog() {
    MailLogRecord r;
    r.date = core::dateText(core::today(*s_.clock));
    r.recipients = recipients_.RecipientDescription();
    r.recipientString = recipients_.recipientString();
    r.recipientCount = recipients_.sendListCount();
    r.subject = draft_.subject;
    // When custom HTML was loaded, that HTML is logged in place of the editor text.
    r.body = draft_.customHtmlLoaded ? draft_.customHtml : draft_.editorText;
    r.isHtml = draft_.isHtml;
    r.customHtml = draft_.customHtmlLoaded;
    r.attachments = attachments_;
    try {
        mailLogIndex_ = addMailLog(*s_.db, r);
        return mailLogIndex_;
    } catch (const std::exception &e) {
        s_.op.warn(std::string("An error was encounterd saving your message to the log: ") + e.what());
        return 0;
    }
}

// The body once per sending (the rich text is converted once, not for every e-mail).
bool SendRun::prepareMessage() {
    // Errors from building the body are shown to the operator and stop the sending.
    try {
        body_ = GetMessageBody(draft_, usedImages_, s_.logs);
    } catch (const std::exception &e) {
        s_.op.inform(e.what());
        return false;
    }
    // This runs after GetMessageBody because usedImages_, which that call fills, decides the
    // attachment list.
    attachments_ = BuildAttachmentList(draft_, usedImages_);
    // The date is fixed once so every merged e-mail of this sending carries the same date.
    date_ = core::dateText(core::today(*s_.clock));
    return true;
}

bool SendRun::checks() {
    core::Settings &settings = *s_.settings;
    // Must come first: the salutation check below inspects body_.
    if (!prepareMessage())
        return false;
    if (!GetSalutationCheck(s_.op, true, body_, draft_.subject, recipients_.UsesMergeFields,
                            recipients_.RecipientsPerEmail))
        return false;
    if (!CheckSendingFormat(settings, s_.op, draft_.isHtml, smtpSettingsDialog))
        return false;
    RelayQuestion(settings, s_.op, recipients_.RecipientsPerEmail);
    // A body of two characters or fewer counts as empty for this question.
    if ((draft_.subject.empty() || body_.size() <= 2) &&
        !s_.op.confirm(
            "You have not entered a subject or a message for this e-mail.  Are you sure you want to "
            "continue?"))
        return false;
    // The list is generated at most once here. Staleness is then tested again, so a failed
    // generation stops the sending with a warning.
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
    // The resume record is written only when a mail-log record exists, since it stores
    // mailLogIndex_.
    if (SaveEmailToSendLog() > 0) {
        // Kept until the sending ends, so that a cut-off sending can be finished later.
        try {
            saveInterruptedSending(s_.db->folder(),
                                   {s_.db->sendListFile(), mailLogIndex_, settings.EmailMethod,
                                    recipients_.RecipientsPerEmail, recipients_.UsesMergeFields,
                                    recipients_.lbxTo, recipients_.lbxCC});
        } catch (const std::exception &e) {
            // Without the record the sending still goes out; it only cannot be resumed.
            if (s_.logs)
                s_.logs->debug("btnSendClick", std::string("no record for a resume: ") + e.what());
        }
    }
    // -1 means no cap: every recipient of the send list. The summary is shown only when the
    // sending ran.
    if (!CommenceSending(-1, settings.EmailMethod))
        return false;
    closingSummary(settings.EmailMethod);
    if (s_.logs)
        s_.logs->debug("btnSendClick", "End");
    return true;
}

namespace {
// Up to ten "address: reply" lines, then how many more there are.
std::string noteLines(const std::vector<DeliveryNote> &notes) {
    std::string text;
    std::size_t shown = 0;
    for (const auto &n : notes) {
        // The counter is tested before the line is added, so the eleventh note ends the text. For
        // example, 13 notes give 10 lines and then "... and 3 more". Exactly 10 notes give no
        // tail.
        if (shown++ == 10) {
            text += "\r\n... and " + std::to_string(notes.size() - 10) + " more";
            break;
        }
        text += "\r\n" + n.address + ": " + n.reply;
    }
    return text;
}

std::string recipientsText(std::int64_t n) {
    // Singular only for exactly 1: "1 recipient", "0 recipients", "3 recipients".
    return std::to_string(n) + (n == 1 ? " recipient" : " recipients");
}
} // namespace

std::string SendRun::saveRefused(const std::vector<DeliveryNote> &refused) {
    const std::string file = s_.settings->SettingsFolder("Refused.txt", false);
    // Truncated, so the file holds only this sending's refusals. Any stream failure makes the path
    // come back empty.
    std::ofstream out(file, std::ios::trunc);
    for (const auto &n : refused)
        out << n.address << "\t" << n.reply << "\n";
    return out ? file : std::string();
}

void SendRun::closingSummary(int Method) {
    const core::Settings &settings = *s_.settings;
    std::string suffix;
    if (Method == MethodCDO || Method == MethodOLE)
        suffix = settings.UseRedemption
                     ? "to your mail store (viewable in the Drafts folder).  Send them from your mail "
                       "program to commence delivery of the mail."
                     : "to the Drafts folder of your mail store";
    else if (Method == MethodSMTP)
        suffix = "via your ISP's SMTP server";
    else
        suffix = "to your default e-mail software";
    std::string extra;
    // Rejects.txt is written only for manually entered recipients with ignoreInvalid set and at
    // least one reject. A write failure only removes the sentence from the summary.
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
        } catch (const std::exception &e) {
            if (s_.logs)
                s_.logs->debug("CommenceSending", std::string("Rejects.txt not written: ") + e.what());
        }
    }
    if (settings.SendLog)
        extra += "\r\n\r\nA log file has been saved to " + settings.SettingsFolder("SendLog.txt", true) + ".";
    // The relay method shows no summary and leaves summary_ as it was.
    if (Method == MethodServer)
        return;
    const std::int64_t total = recipients_.sendListCount();
    // The plain message uses the send list's own count as its total. The partial message below
    // reports counts_.sent of that total.
    if (allDelivered() || counts_.total == 0) {
        summary_ =
            "Your e-mails to " + std::to_string(total) + " recipients have been sent " + suffix + "." + extra;
        s_.op.inform(summary_);
        return;
    }
    // Not everyone has it: who was refused, who waits for another try, and who was not reached.
    sqlite3 *db = s_.db->handle();
    std::string what;
    if (counts_.refused > 0) {
        const auto refused = deliveryNotes(db, true);
        what += "\r\n\r\n" + recipientsText(counts_.refused) +
                " refused by the server (not sent):" + noteLines(refused);
        if (const std::string file = saveRefused(refused); !file.empty())
            what += "\r\nThe refused recipients have been saved to " + file + ".";
    }
    if (counts_.deferred > 0) {
        what += "\r\n\r\n" + recipientsText(counts_.deferred) +
                " deferred by the server, tried again when the sending is resumed";
        // When a deferred recipient has a next-try time, the earliest one is shown.
        if (auto at = earliestRetry(db))
            what += " (not before " + timeText(*at) + ")";
        what += ":" + noteLines(deliveryNotes(db, false));
    }
    // Deferred recipients are taken out of the unsent count so that each is listed once, under
    // deferred.
    if (const std::int64_t left = counts_.unsent() - counts_.deferred; left > 0)
        what += "\r\n\r\n" + recipientsText(left) + " not sent to yet, sent to when the sending is resumed.";
    summary_ = "Your e-mails to " + std::to_string(counts_.sent) + " of " + std::to_string(total) +
               " recipients have been sent " + suffix + "." + what + extra;
    s_.op.warn(summary_);
}

bool SendRun::CommenceSending(int MaxCount, int Method) {
    const core::Settings &settings = *s_.settings;
    // Only Cancel stops the sending. OK and Ignore both go on without testing the connection
    // again.
    if (settings.Check4InternetConnection && (Method == MethodSMTP || Method == MethodServer) &&
        !IsConnectedToInternet(hostLookup) &&
        s_.op.messageBox(
            core::BoxKind::Information, core::Buttons::OkCancelIgnore,
            "You do not appear to be connected to the Internet.  Please connect to the Internet and "
            "then click OK to proceed.") == core::Answer::Cancel)
        return false;
    // Prepares the message when no checks ran before, as in a resume. Both the body and the
    // attachments must be empty for this to happen.
    if (body_.empty() && attachments_.empty() && !prepareMessage())
        return false;
    mail_.HideSendErrors = false;
    // "Show Recipients" of the sending-error dialog shows this sending's list while it runs.
    mail_.ShowRecipients = [this] {
        ShowRecipients(s_.op, s_.db->handle());
        listEdited_ = true;
    };
    // SendLog.txt stays open while the sending runs.
    mail_.holdSendLog(true);
    // The destructor runs on every return path, so the callback is dropped and the send log
    // released even after an error or a failed connect.
    struct Unset {
        TdmMailSend &m;
        ~Unset() {
            m.ShowRecipients = nullptr;
            m.holdSendLog(false);
        }
    } unset{mail_};
    mail_.WriteSendLog("Commencing Send", true);
    // Reset per call, so a SendRun can commence more than once.
    cancelled_ = false;
    connectFailed_ = false;
    try {
        // The relay sends a single e-mail to lbxTo and lbxCC. It does not walk the send list, and
        // counts_ stays as it was.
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
    if (Method != MethodServer) {
        counts_ = deliveryCounts(s_.db->handle());
        noteInMailLog();
    }
    // Kept while a recipient is left to try: a resume (or the next offer) sends to it.
    if (recordForResume && !cancelled_ && MaxCount < 1 && counts_.unsent() == 0)
        clearInterruptedSending(s_.db->folder());
    else
        DeleteSendTable = false;
    // A kept list goes back to a rollback journal: a reader of it (the recipients viewer, a resume's
    // count) then leaves no -wal or -shm file beside it.
    if (!DeleteSendTable)
        sqlite3_exec(s_.db->handle(), "PRAGMA sendlist.journal_mode=DELETE", nullptr, nullptr, nullptr);
    return true;
}

void SendRun::noteInMailLog() {
    // Noted only when a recipient was refused or deferred (a comment left by an earlier run of the
    // sending is then brought up to date).
    if (mailLogIndex_ <= 0 || (counts_.refused == 0 && counts_.deferred == 0 && !resuming))
        return;
    std::string text = "Sent " + std::to_string(counts_.sent) + " of " + std::to_string(counts_.total) +
                       ", refused " + std::to_string(counts_.refused) + ", deferred " +
                       std::to_string(counts_.deferred);
    for (bool refused : {true, false})
        for (const auto &n : deliveryNotes(s_.db->handle(), refused))
            text += std::string("\n") + (refused ? "Refused: " : "Deferred: ") + n.address + ": " + n.reply;
    try {
        setMailLogComments(*s_.db, mailLogIndex_, text);
    } catch (const std::exception &e) {
        if (s_.logs)
            s_.logs->debug("CommenceSending", std::string("mail log not noted: ") + e.what());
    }
}

// Capped batches and resumes skip recipients that already carry a mark, so each batch continues
// where the previous one stopped.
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
    reconnect_ = stopped_ = listEdited_ = false;
    // SMTP connects once for the whole walk. On failure connectFailed_ makes CommenceSending
    // return false with no summary or counts.
    if (Method == MethodSMTP) {
        SendOutcome c = mail_.SMTPConnect();
        if (!c) {
            s_.progress.hideprogress();
            s_.op.inform("An error was encountered connecting to your SMTP Server: \r\n\r\n" + c.error);
            connectFailed_ = true;
            return;
        }
    }
    // The list was generated without syncs: the switch to the log is not synced either, and one
    // checkpoint then puts the list on the disk before the first e-mail leaves.
    sqlite3_exec(db, "PRAGMA sendlist.synchronous=OFF", nullptr, nullptr, nullptr);
    s_.db->sendListForMarks();
    sqlite3_wal_checkpoint_v2(db, "sendlist", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Marks are recorded through this object from here on. Resetting it at the end commits the
    // last ones.
    marks_.emplace(db, *s_.clock, s_.logs);
    core::ProgressGuard guard(s_.progress);
    const int perEmail = recipients_.RecipientsPerEmail;
    // Read once: deferrals are judged against the time the walk began.
    const std::time_t now = s_.clock->now();
    std::vector<Row> pending;
    std::string after;
    bool firstPage = true, stop = false;
    const std::string select = "SELECT s.rowid, s.Item, s.Name, s.Salutation, s.Surname, s.Company, s.Sent, "
                               "coalesce(d.Tries, 0), coalesce(d.NextTry, '') FROM sendlist s LEFT JOIN "
                               "sendlist.delivery d ON d.Item = s.Item ";
    const std::string limit = " ORDER BY s.Item LIMIT " + std::to_string(kPage);
    // Keyset paging on Item. The first page has no lower bound, and each later page starts after
    // the last Item read, so memory stays at one page.
    listdb::Statement first(db, select + limit), next(db, select + "WHERE s.Item > ?" + limit);
    while (!stop) {
        std::vector<std::pair<Row, std::int64_t>> rows;
        listdb::Statement &page = firstPage ? first : next;
        page.reset();
        if (!firstPage)
            page.bindAll(after);
        while (page.step()) {
            Row r{page.getInt64(0),
                  page.getText(1),
                  page.getText(2),
                  page.getText(3),
                  page.getText(4),
                  page.getText(5),
                  static_cast<int>(page.getInt64(7))};
            const std::int64_t mark = page.getInt64(6);
            // A deferred recipient waits for its next try.
            const std::string nextTry = page.getText(8);
            // A mark of 0 with a next try still in the future is skipped unless retryDeferredNow
            // is set. A next-try text that does not parse counts as 0 and is not skipped.
            if (mark == 0 && !retryDeferredNow && !nextTry.empty() && parseTime(nextTry).value_or(0) > now)
                continue;
            rows.push_back({std::move(r), mark});
        }
        page.reset();
        // A page with no usable rows ends the walk.
        if (rows.empty())
            break;
        firstPage = false;
        // Set from the last row read, even one skipped below, so the next page never reads it
        // again.
        after = rows.back().first.item;
        for (auto &[row, mark] : rows) {
            // Refused recipients are never sent to again. Without skipSent, other nonzero marks
            // are sent to again.
            if (mark == kSentRefused || (skipSent && mark != 0))
                continue;
            const std::string item = row.item;
            pending.push_back(std::move(row));
            // Progress counts recipients, e.g. "3 of 250" before the third.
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
            // One per e-mail sends every recipient at once. Otherwise recipients collect until the
            // batch reaches perEmail.
            if (perEmail <= 1 || static_cast<int>(pending.size()) == perEmail)
                SendBatch(pending, Method);
            ++SentCount;
            // SentCount counts recipients, not e-mails. A MaxCount of 50 stops after the fiftieth,
            // and a partial batch still goes out after the loop.
            if (stopped_ || (MaxCount >= 1 && SentCount >= MaxCount)) {
                stop = true;
                break;
            }
            if (listEdited_) {
                // Recipients deleted from the list are not sent to, inserted ones are.
                listEdited_ = false;
                // The rest of this page is dropped, and the next page is read from just after the
                // current recipient.
                after = item;
                break;
            }
        }
    }
    // The leftover partial batch is skipped when stopped_ is set, meaning the server could not be
    // reached again.
    if (!pending.empty() && !stopped_)
        SendBatch(pending, Method);
    marks_.reset(); // the last marks committed and synced
    if (Method == MethodSMTP)
        mail_.SMTPDisconnect();
    mail_.WriteSendLog("Send to " + std::to_string(SentCount) + " recipients has been completed");
}

void SendRun::SendBatch(std::vector<Row> &pending, int Method) {
    // Every e-mail except the first of the walk is preceded by the stagger pause.
    if (!FirstEmail)
        StaggerPause();
    FirstEmail = false;
    deliver(pending, Method, true);
    // Committed once the e-mail was handed over: a killed run sends again at most this e-mail.
    marks_->endEmail();
    pending.clear();
}

bool SendRun::reconnect(int Method) {
    reconnect_ = false;
    // Only SMTP keeps a connection, so for other methods there is nothing to reconnect.
    if (Method != MethodSMTP)
        return true;
    mail_.SMTPDisconnect();
    if (mail_.SMTPConnect())
        return true;
    // The server stays out of reach: the rest waits for a resume or the next batch.
    stopped_ = true;
    return false;
}

void SendRun::deliver(const std::vector<Row> &rows, int Method, bool retry) {
    // reconnect_ comes from an earlier e-mail's connection error. If reconnecting fails, these
    // rows stay unmarked for a resume.
    if (reconnect_ && !reconnect(Method))
        return;
    SendOutcome o;
    if (recipients_.RecipientsPerEmail <= 1) {
        // One recipient per e-mail, so the only row carries the merge values and is the To
        // address.
        const Row &r = rows.back();
        o = SendMail({r.name, r.salutation, r.surname, r.company, r.item}, {r.item}, {}, Method, false);
    } else {
        std::vector<std::string> bcc;
        bcc.reserve(rows.size());
        for (const auto &r : rows)
            bcc.push_back(r.item);
        // Several per e-mail: no merge values, To is lbxTo, and the recipients go in Bcc.
        o = SendMail({}, recipients_.lbxTo, bcc, Method, false);
    }
    if (o.connectionError)
        reconnect_ = true;
    std::vector<Row> others, alone;
    for (const Row &r : rows) {
        auto f = std::find_if(o.refused.begin(), o.refused.end(),
                              [&](const RecipientRefusal &x) { return core::sameText(x.address, r.item); });
        // In a multi-recipient e-mail, a refusal whose reply equals the e-mail's overall reply is
        // treated as a refusal of the whole e-mail, not of that address. A permanent refusal
        // counts one more try; a temporary one passes the try count unchanged.
        if (f != o.refused.end() && !(rows.size() > 1 && !o.reply.empty() && f->reply == o.reply)) {
            if (f->permanent())
                marks_->refused(r.rowid, r.item, f->reply, r.tries + 1);
            else
                marks_->deferred(r.rowid, r.item, f->reply, r.tries);
        } else if (o.sent) {
            marks_->sent(r.rowid);
        } else if (f != o.refused.end()) {
            // Refused together with the e-mail as a whole, so which address the server objects to
            // is unknown.
            alone.push_back(r); // refused with the whole e-mail: whom the server objects to is unknown
        } else {
            others.push_back(r);
        }
    }
    // What this e-mail settled is committed before another e-mail goes out: a kill repeats at most
    // the one in flight.
    marks_->endEmail();
    // The server refused the e-mail as a whole: one e-mail each tells the recipients apart.
    for (const Row &r : alone)
        deliver({r}, Method, false);
    if (others.empty())
        return;
    // The e-mail failed because of some of its recipients: the others get it without them.
    if (retry && others.size() < rows.size() && alone.empty()) {
        deliver(others, Method, false);
        return;
    }
    // Still unsent after the retry, or with nobody picked out: deferred with the e-mail's overall
    // error.
    for (const Row &r : others)
        marks_->deferred(r.rowid, r.item, o.error, r.tries);
}

void SendRun::StaggerPause() {
    const int delay = s_.settings->StaggerDelay;
    // A delay below 1 disables the pause, and Skip All lasts for the rest of the run.
    if (delay < 1 || SkipAllDelays)
        return;
    switch (s_.op.staggerDialog(delay)) {
    case core::StaggerAnswer::SkipAll:
        SkipAllDelays = true;
        break;
    case core::StaggerAnswer::Cancel:
        // Cancel goes through the progress window, so the walk stops when it checks
        // CancelledInWindow at the next recipient.
        s_.progress.cancelPressed();
        break;
    default:
        break;
    }
}

SendOutcome SendRun::SendMail(const MergeValues &values, const std::vector<std::string> &to,
                              const std::vector<std::string> &bcc, int Method, bool Test) {
    std::string subject = draft_.subject, body = body_, plain = draft_.editorPlain;
    // Merging works on copies, so body_ and the draft stay unmerged for the next recipient. With
    // several per e-mail the values are empty.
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

// Neither generates the send list nor writes the mail log, unlike btnSendClick.
bool SendRun::SendTest(const std::string &address) {
    mail_.HideSendErrors = false;
    if (!prepareMessage())
        return false;
    if (!GetSalutationCheck(s_.op, true, body_, draft_.subject, recipients_.UsesMergeFields,
                            recipients_.RecipientsPerEmail) ||
        !CheckSendingFormat(*s_.settings, s_.op, draft_.isHtml, smtpSettingsDialog))
        return false;
    const int method = s_.settings->EmailMethod;
    // SMTP and relay send to lbxTo with the test address in Bcc. An empty address stops before
    // anything is sent.
    if (method == MethodSMTP || method == MethodServer) {
        if (address.empty())
            return false;
        bool ok = SendMail(testMergeValues(), recipients_.lbxTo, {address}, method, true);
        // The completion notice is shown whether or not the send succeeded.
        s_.op.inform("Sending of your test message has completed!");
        return ok;
    }
    // For other methods the address is not used.
    return SendMail(testMergeValues(), recipients_.lbxTo, {}, method, true);
}

} // namespace orv::outgoing
