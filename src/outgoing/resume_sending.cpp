// Resuming or abandoning an interrupted sending.
#include "outgoing/resume_sending.h"

#include "core/logs.h"
#include "core/operator.h"
#include "listdb/database.h"
#include "listdb/send_list.h"
#include "listdb/services.h"
#include "listdb/sql.h"
#include "outgoing/send_run.h"

#include <filesystem>

namespace orv::outgoing {

namespace {
// Counts of a send list file, read without opening it as the sending's list (none when it cannot be
// read; the reason in the debug log).
DeliveryCounts countsOf(const std::string &file, core::Logs *logs) {
    // Opens the file separately under "main", so the counts can be read without making it the
    // sending's list.
    try {
        listdb::Connection db(file, false, true);
        return deliveryCounts(db, "main");
    } catch (const std::exception &e) {
        if (logs)
            logs->debug("pendingResume", file + " not read: " + e.what());
        return {};
    }
}
} // namespace

std::optional<PendingResume> pendingResume(listdb::Services &services) {
    auto rec = findInterruptedSending(services.db->folder(), services.logs);
    if (!rec)
        return std::nullopt;
    const DeliveryCounts c = countsOf(rec->sendListFile, services.logs);
    // The sent figure counts refused recipients as done too; deferred ones are kept apart.
    return PendingResume{*rec, c.total, c.sent + c.refused, c.deferred};
}

bool offerResume(listdb::Services &services, TdmMailSend &mail, bool ask, ResumeResult *result) {
    auto p = pendingResume(services);
    if (!p)
        return false;
    // With ask false the question is skipped and the resume runs at once.
    if (ask && !services.op.confirm(resumeQuestion(p->total, p->sent)))
        return false;
    return ResumeSending(services, mail, p->record, result);
}

bool ResumeSending(listdb::Services &services, TdmMailSend &mail, const InterruptedSending &record,
                   ResumeResult *result, bool retryNow) {
    auto log = readMailLog(*services.db, record.mailLogIndex);
    if (!log) {
        services.op.warn("The message of the interrupted sending is no longer in the mail log.");
        return false;
    }
    MessageDraft draft;
    draft.subject = log->subject;
    draft.isHtml = log->isHtml;
    draft.customHtmlLoaded = log->customHtml;
    (log->customHtml ? draft.customHtml : draft.editorText) = log->body;
    // Every missing attachment is asked about before the send list is opened. A single No returns
    // false with nothing opened.
    for (auto it = log->attachments.rbegin(); it != log->attachments.rend(); ++it) {
        if (std::filesystem::exists(*it))
            continue;
        if (services.op.messageBox(core::BoxKind::Warning, core::Buttons::YesNo,
                                   "The attached file, " + *it +
                                       ", cannot be located.  Do you still want to send this message?") !=
            core::Answer::Yes)
            return false;
    }
    // Only files that still exist are kept; any missing file the operator accepted is left out of
    // the draft.
    for (const auto &a : log->attachments)
        if (std::filesystem::exists(a))
            draft.attachments.push_back(a);
    // The kept file is reopened as the send list; on failure there is nothing to free.
    if (!listdb::CreateSendMailTable(*services.db, services.op, record.sendListFile))
        return false;
    // The recipients take the interrupted sending's settings from the record instead of any list
    // view choice.
    Recipients recipients(services, {});
    recipients.RecipientsPerEmail = record.recipientsPerEmail;
    recipients.UsesMergeFields = record.usesMergeFields;
    recipients.lbxTo = record.to;
    recipients.lbxCC = record.cc;
    SendRun run(services, mail, recipients, draft);
    run.resuming = true;
    run.retryDeferredNow = retryNow;
    run.continuesMailLog(record.mailLogIndex);
    bool ok = run.CommenceSending(-1, record.method);
    // The summary is shown only for a run that ended well and was not cancelled.
    if (ok && !run.cancelled())
        run.closingSummary(record.method);
    if (result)
        *result = {run.counts(), run.allDelivered()};
    // The file is deleted only when the run succeeded and asked for it; otherwise it stays for
    // another resume.
    listdb::FreeSendMailTable(*services.db, ok && run.DeleteSendTable);
    return ok;
}

void abandonInterruptedSending(listdb::Services &services, const InterruptedSending &record) {
    std::error_code ec;
    // The list file and its -wal, -shm and -journal companions are removed, with errors ignored so
    // absent ones are no failure, before the record is cleared.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(record.sendListFile + suffix, ec);
    clearInterruptedSending(services.db->folder());
}

} // namespace orv::outgoing
