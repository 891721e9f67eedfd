// One sending to the list: the checks of "Send Message!", the mail-log record, the walk over the send
// list cut into e-mails of RecipientsPerEmail recipients, the stagger pause, cancel, the closing
// summary; the test message; resuming a sending that was interrupted.
#pragma once

#include "outgoing/delivery.h"
#include "outgoing/mail/mail_send.h"
#include "outgoing/mail_log.h"
#include "outgoing/message_body.h"
#include "outgoing/recipients.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::listdb {
struct Services;
}

namespace orv::outgoing {

class TdmMailSend;

class SendRun {
public:
    SendRun(listdb::Services &services, TdmMailSend &mail, Recipients &recipients, MessageDraft &draft);

    // "Send Message!": the checks in order, the mail-log record, the sending and its summary. True when
    // the sending ran (also when cancelled part-way); false when a check stopped it or it failed.
    bool btnSendClick();
    // The checks of "Send Message!" and "Scheduled Send..." in order, the send list generated when
    // stale; false when one stopped the sending (nothing is logged then).
    bool checks();
    // The body and the files actually sent, as the checks prepared them.
    const std::string &body() const { return body_; }
    const std::vector<std::string> &attachments() const { return attachments_; }
    // The test message to one address (SMTP and relay) with the test values; changes no list or log.
    bool SendTest(const std::string &address);
    // Sends to the send list: MaxCount recipients not yet sent, or all with -1.
    bool CommenceSending(int MaxCount, int Method);

    // How the connection test before SMTP and relay sendings resolves the machine's name.
    HostLookup hostLookup = systemHostLookup();
    // The SMTP-settings dialog the format check may open (empty: refused).
    std::function<bool()> smtpSettingsDialog;
    // Resuming: the records already marked sent are skipped.
    bool resuming = false;
    // Deferred recipients are tried now even when their next try is still to come.
    bool retryDeferredNow = false;
    // Whether this sending keeps the record that lets an interrupted sending be resumed (a scheduled
    // batch has its own bookkeeping).
    bool recordForResume = true;
    // Whether the send list is deleted when the sending ends (false once it is kept for a resume).
    bool DeleteSendTable = true;

    int SentCount = 0;
    bool cancelled() const { return cancelled_; }
    // The send list's counts when the sending ended (sent, refused, deferred): a recipient counts once
    // whatever the number of tries.
    const DeliveryCounts &counts() const { return counts_; }
    // Whether every recipient of the send list was delivered to (nothing refused, deferred or left).
    bool allDelivered() const { return counts_.sent == counts_.total; }
    // The closing summary shown (empty when none was shown).
    const std::string &summary() const { return summary_; }
    std::int64_t mailLogIndex() const { return mailLogIndex_; }
    // The mail-log record of a sending this run continues (a resume).
    void continuesMailLog(std::int64_t index) { mailLogIndex_ = index; }

    // The closing summary of the sending (not for the relay): the plain one when everyone has the
    // message, else a warning with the counts and the refused and deferred recipients.
    void closingSummary(int Method);

    // The mail-log record written for this sending; 0 on failure (reported).
    std::int64_t SaveEmailToSendLog();

private:
    struct Row {
        std::int64_t rowid;
        std::string item, name, salutation, surname, company;
        int tries = 0; // temporary failures so far
    };
    bool prepareMessage();
    void SendMailToDB(int MaxCount, int Method);
    void SendBatch(std::vector<Row> &pending, int Method);
    // One e-mail to rows and the marks of what became of each; an e-mail that failed because of some
    // of its recipients goes again to the others (retry false on that second try).
    void deliver(const std::vector<Row> &rows, int Method, bool retry);
    // Before an e-mail after a dropped connection: connects again; false (the run stops) when that fails.
    bool reconnect(int Method);
    void StaggerPause();
    SendOutcome SendMail(const MergeValues &values, const std::vector<std::string> &to,
                         const std::vector<std::string> &bcc, int Method, bool Test);
    // The mail-log record's Comments: the counts and each refused or deferred recipient with its reply.
    void noteInMailLog();
    // The refused recipients written to Refused.txt in the settings folder (its path; empty when none
    // or it could not be written).
    std::string saveRefused(const std::vector<DeliveryNote> &refused);

    listdb::Services &s_;
    TdmMailSend &mail_;
    Recipients &recipients_;
    MessageDraft &draft_;
    std::string body_;
    std::vector<std::string> usedImages_, attachments_;
    std::int64_t mailLogIndex_ = 0;
    bool SkipAllDelays = false, FirstEmail = true, cancelled_ = false, connectFailed_ = false;
    bool reconnect_ = false, stopped_ = false;
    // The recipients viewer changed the send list while the sending ran: the rest is read again.
    bool listEdited_ = false;
    std::optional<DeliveryMarks> marks_;
    DeliveryCounts counts_;
    std::string summary_, date_;
};

} // namespace orv::outgoing
