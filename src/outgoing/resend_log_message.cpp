// The resend of a mail-log record as a new sending through the send run.
#include "outgoing/resend_log_message.h"

#include "core/operator.h"
#include "core/settings.h"
#include "listdb/database.h"
#include "listdb/send_list.h"
#include "listdb/services.h"
#include "outgoing/mail/mail_send.h"

#include <filesystem>
#include <stdexcept>

namespace orv::outgoing {

std::optional<RestoredMessage> restoreLogMessage(listdb::Services &services, const MailLogRecord &record) {
    RestoredMessage m;
    MessageDraft &d = m.draft;
    d.subject = record.subject;
    d.isHtml = record.isHtml;
    d.customHtmlLoaded = record.customHtml;
    (record.customHtml ? d.customHtml : d.editorText) = record.body;
    if (!record.isHtml)
        d.editorPlain = record.body;
    d.attachments = record.attachments;
    // From the last to the first, as the attachment list is walked when it is restored.
    for (auto it = d.attachments.rbegin(); it != d.attachments.rend();) {
        if (std::filesystem::exists(*it)) {
            ++it;
            continue;
        }
        // Any answer but Yes ends the whole restore; the partly edited draft is discarded with m.
        if (services.op.messageBox(core::BoxKind::Warning, core::Buttons::YesNo,
                                   "The attached file, " + *it +
                                       ", cannot be located.  Do you still want to send this message?") !=
            core::Answer::Yes)
            return std::nullopt;
        // next(it).base() is the forward iterator to *it. For [a,b,c] with c missing, erasing c
        // returns end(), whose reverse iterator is rbegin(), now b, so the walk goes on backwards.
        it = std::make_reverse_iterator(d.attachments.erase(std::next(it).base()));
    }
    // An empty recipientString means typed recipients. Otherwise its first character is the tab
    // digit and the rest is the filter; indexing [0] is reached only when the string is not empty.
    m.manualRecipients = record.recipientString.empty();
    if (!m.manualRecipients) {
        m.selection.tabIndex = core::viewTabOfDigit(record.recipientString[0]);
        m.selection.filter = record.recipientString.substr(1);
        m.selection.modeText = record.recipients;
    }
    return m;
}

namespace {
// The send list of one sending, closed (and deleted unless kept for a resume) on every path.
class SendListBracket {
public:
    // open_ records whether CreateSendMailTable succeeded, so the destructor frees only a table
    // that was made, honouring deleteOnClose as it stands then.
    explicit SendListBracket(listdb::Services &s) : s_(s) {
        open_ = listdb::CreateSendMailTable(*s.db, s.op);
    }
    ~SendListBracket() {
        if (open_)
            listdb::FreeSendMailTable(*s_.db, deleteOnClose);
    }
    // Copying is deleted so one table is never freed twice.
    SendListBracket(const SendListBracket &) = delete;
    SendListBracket &operator=(const SendListBracket &) = delete;
    bool open() const { return open_; }
    bool deleteOnClose = true;

private:
    listdb::Services &s_;
    bool open_ = false;
};
} // namespace

ResendOutcome ResendLogMessage(listdb::Services &s, TdmMailSend &mail, std::int64_t index,
                               const ResendReview &review) {
    ResendOutcome out;
    try {
        auto record = readMailLog(*s.db, index);
        // A missing record or an empty one only beeps; status keeps its default, NothingToSend.
        if (!record || (record->subject.empty() && record->body.empty())) {
            s.op.beep();
            return out;
        }
        auto restored = restoreLogMessage(s, *record);
        if (!restored) {
            out.status = ResendOutcome::Ended;
            return out;
        }
        // The table is opened only after the restore, so a No to a missing attachment never
        // creates one.
        SendListBracket sendList(s);
        if (!sendList.open()) {
            out.status = ResendOutcome::Failed;
            return out;
        }
        Recipients recipients(s, restored->selection);
        // A typed-recipient record starts in manual mode; the All tabs start with every entry,
        // since the selection mode is not available there.
        if (restored->manualRecipients)
            recipients.setMode(RecipientMode::Manual);
        else if (!recipients.selectionAvailable())
            recipients.setMode(RecipientMode::All); // the whole list or the group tab: every entry
        recipients.recount();
        if (review && !review(restored->draft, recipients)) {
            out.status = ResendOutcome::Ended;
            return out;
        }
        // Checked after the review, which may have supplied typed lines; without any, nothing is
        // sent.
        if (recipients.mode() == RecipientMode::Manual && recipients.manualLines().empty()) {
            out.status = ResendOutcome::ManualRecipients;
            return out;
        }
        SendRun run(s, mail, recipients, restored->draft);
        // If btnSendClick throws, the destructor still runs with false here, so the list survives;
        // on return, the run's own DeleteSendTable decides.
        sendList.deleteOnClose = false; // a sending that breaks off with an error keeps it for a resume
        const bool ok = run.btnSendClick();
        sendList.deleteOnClose = run.DeleteSendTable;
        out.status = ok ? ResendOutcome::Sent : ResendOutcome::Failed;
        out.sentCount = run.SentCount;
        out.cancelled = run.cancelled();
        out.mailLogIndex = run.mailLogIndex();
    } catch (const std::exception &e) {
        s.op.warn(std::string("An error was displaying your message: \r\n") + e.what());
        out.status = ResendOutcome::Failed;
    }
    return out;
}

} // namespace orv::outgoing
