// Choosing the recipients of a sending and generating its send list.
#include "outgoing/recipients.h"

#include "core/address.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/filter_expression.h"
#include "listdb/filtered_entries.h"
#include "listdb/send_list.h"
#include "listdb/services.h"
#include "listdb/sql.h"
#include "outgoing/mail/send_method.h"

#include <stdexcept>

namespace orv::outgoing {

std::string countLine(std::int64_t count, int perEmail, bool accurate) {
    // E-mails are the count divided by perEmail, rounded up: 25 at 10 per e-mail gives (25 + 9) /
    // 10 = 3; perEmail 0 gives 0 e-mails, with no division.
    std::int64_t emails = perEmail != 0 ? (count + perEmail - 1) / perEmail : 0;
    // For example "Estimated: 25 Recipients,  10 Recip. per E-mail,  3 E-mails"; an accurate count
    // says "Details:" and "Unique Recipients".
    return (accurate ? "Details: " : "Estimated: ") + std::to_string(count) +
           (accurate ? " Unique Recipients,  " : " Recipients,  ") + std::to_string(perEmail) +
           " Recip. per E-mail,  " + std::to_string(emails) + " E-mails";
}

Recipients::Recipients(listdb::Services &services, ListSelection selection)
    : s_(services), selection_(std::move(selection)) {
    // Without settings, RecipientsPerEmail keeps its default and no To address is added. The
    // default To address is skipped for the server method, where mayAddExtra refuses extra
    // addresses.
    if (s_.settings) {
        RecipientsPerEmail = s_.settings->MessageRecipientCount;
        if (!s_.settings->DefaultToAddress.empty() && method() != MethodServer)
            lbxTo.push_back(s_.settings->DefaultToAddress);
    }
    // A sending started while a selection is shown defaults to that selection.
    if (selectionAvailable())
        mode_ = RecipientMode::CurrentSelection;
}

int Recipients::method() const {
    return s_.settings ? s_.settings->EmailMethod : 0;
}

std::string Recipients::selectionCaption() const {
    return selectionAvailable() ? selection_.modeText : "Send to entries in the Selected Groups";
}

void Recipients::setMode(RecipientMode mode) {
    // CurrentSelection is refused when no selection is shown; each mode change recounts and marks
    // the send list out of date.
    if (mode == RecipientMode::CurrentSelection && !selectionAvailable())
        throw std::logic_error("The list view shows no selection");
    mode_ = mode;
    recount();
}

void Recipients::setManualLines(std::vector<std::string> lines) {
    memCustom_ = std::move(lines);
    // New lines recount only in Manual mode, the one mode that reads them.
    if (mode_ == RecipientMode::Manual)
        recount();
}

void Recipients::recount() {
    std::int64_t n = 0;
    // The figure is an estimate: manual counts lines, blanks and repeats included; other modes
    // count entries, not unique addresses. Without a database it stays 0.
    if (mode_ == RecipientMode::Manual) {
        n = static_cast<std::int64_t>(memCustom_.size());
    } else if (s_.db) {
        if (mode_ == RecipientMode::CurrentSelection && selection_.sql)
            n = s_.db->store().countWhere(*selection_.sql); // this program's own hits
        else
            n = s_.db->store().countEntries(mode_ == RecipientMode::CurrentSelection ? selection_.filter
                                                                                     : "");
    }
    ShowRecipientCount(n, false);
    // After any recount the send list no longer matches, so generate must run again; only a
    // generate that succeeds clears this.
    stale_ = true;
}

void Recipients::ShowRecipientCount(std::int64_t count, bool accurate) {
    // The view is rebuilt each time. The description goes to To with one recipient per e-mail and
    // to BCC otherwise; with the server method the extra To and CC addresses are not shown.
    view_ = {};
    view_.lblcount = countLine(count, RecipientsPerEmail, accurate);
    (RecipientsPerEmail == 1 ? view_.edtTo : view_.edtBCC) = RecipientDescription();
    if (method() == MethodServer)
        return;
    for (const auto &a : lbxCC)
        view_.edtCC += (view_.edtCC.empty() ? "" : ", ") + a;
    for (const auto &a : lbxTo)
        view_.edtTo += (view_.edtTo.empty() ? "" : ", ") + a;
}

std::string Recipients::RecipientDescription() const {
    switch (mode_) {
    case RecipientMode::Manual:
        return "Manually Entered Contacts";
    case RecipientMode::All:
        return "All Database Contacts";
    case RecipientMode::CurrentSelection:
        return selection_.modeText.empty() ? "All Database Contacts" : selection_.modeText;
    }
    // Reached only for a mode value outside the three listed.
    return {};
}

// Manual gives empty text, All gives "0", a selection gives its tab index followed by its filter:
// tab 2 and filter "x" give "2x".
std::string Recipients::recipientString() const {
    if (mode_ == RecipientMode::Manual)
        return {};
    if (mode_ == RecipientMode::All)
        return "0";
    return std::to_string(selection_.tabIndex) + selection_.filter;
}

bool mayAddExtra(core::Operator &op, const core::Settings *settings, ExtraBox box, const std::string &text) {
    // Refusals in order: empty text silently, then the server method, then a To address when each
    // recipient gets a separate e-mail; CC is still allowed then. Without settings only empty text
    // is refused.
    if (text.empty())
        return false;
    if (settings && settings->EmailMethod == MethodServer) {
        op.inform("Extra addresses cannot be added when using the SMTP Server delivery option.");
        return false;
    }
    if (box == ExtraBox::To && settings && settings->MessageRecipientCount == 1) {
        op.inform("You have selected the option to send a separate e-mail to each user.  If you wish to "
                  "add an extra address to all outgoing messages, use the CC field.");
        return false;
    }
    return true;
}

bool mayAddExtraClicked(core::Operator &op, const core::Settings *settings, ExtraBox box,
                        const std::string &text, bool listsEmpty) {
    // The operator is asked for an address only for empty text with both lists empty; empty text
    // otherwise falls to mayAddExtra and returns false with no message.
    if (text.empty() && listsEmpty) {
        op.inform("Please enter the e-mail address that you want to add.");
        return false;
    }
    return mayAddExtra(op, settings, box, text);
}

bool Recipients::addExtra(ExtraBox box, std::string &text) {
    if (!mayAddExtra(s_.op, s_.settings, box, text))
        return false;
    (box == ExtraBox::To ? lbxTo : lbxCC).push_back(text);
    // The text is cleared only when added, so a refused address stays in its box.
    text.clear();
    return true;
}

bool Recipients::addExtraClicked(ExtraBox box, std::string &text) {
    if (text.empty() && lbxTo.empty() && lbxCC.empty())
        return mayAddExtraClicked(s_.op, s_.settings, box, text, true); // asks for an address
    return addExtra(box, text);
}

void Recipients::removeExtra(ExtraBox box, std::size_t index) {
    auto &list = box == ExtraBox::To ? lbxTo : lbxCC;
    // An index outside the list changes nothing and beeps.
    if (index < list.size())
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    else
        s_.op.beep();
}

std::int64_t Recipients::sendListCount() const {
    // When the query gives no value the count is 0.
    return listdb::queryInt(s_.db->handle(), "SELECT count(*) FROM sendlist").value_or(0);
}

bool Recipients::emptySendList() {
    // The delete runs in a send-list transaction; on failure the operator is warned and false
    // stops the caller before the list is filled.
    try {
        listdb::SendListWrite t(s_.db->handle());
        listdb::exec(s_.db->handle(), "DELETE FROM sendlist");
        t.commit();
        return true;
    } catch (const std::exception &e) {
        s_.op.warn(std::string("Error encountered clearing your temporary table: ") + e.what());
        return false;
    }
}

bool Recipients::generate() {
    bool ok = mode_ == RecipientMode::Manual ? ProcessManual() : generateFromEntries();
    // The out-of-date mark is cleared only on success, so a failed or cancelled generate still
    // needs another run.
    if (ok)
        stale_ = false;
    return ok;
}

void syncSendList(sqlite3 *db) {
    // Written without syncs: one synced commit puts the whole list on the disk.
    listdb::exec(db, "UPDATE sendlist SET Sent = Sent WHERE rowid = (SELECT min(rowid) FROM sendlist)");
}

// The passing entries go into the send list in chunks, the first entry of each address kept;
// progress and Cancel are looked at between chunks.
bool Recipients::generateFromEntries() {
    // The guard spans the whole generation, including the early returns.
    core::ProgressGuard guard(s_.progress);
    if (!emptySendList())
        return false;
    try {
        const bool selection = mode_ == RecipientMode::CurrentSelection;
        // A selection's own SQL is passed along when it has one; otherwise the filter text alone
        // selects the entries. The callback returns false once Cancel was pressed in the window.
        const bool complete = s_.db->store().copyRecipients(
            s_.db->handle(), selection ? selection_.filter : "",
            selection && selection_.sql ? &*selection_.sql : nullptr, UsesMergeFields,
            [this](std::int64_t done, std::int64_t total) {
                s_.progress.showprogress(true, static_cast<int>(done), static_cast<int>(total),
                                         "Generating Unique Recipient List", true, true);
                return !s_.progress.CancelledInWindow();
            });
        // An incomplete copy returns false with no warning and no recount.
        if (!complete)
            return false;
        // Counted from the send list itself, so the figure shown is the unique addresses, marked
        // accurate.
        ShowRecipientCount(sendListCount(), true);
        return true;
    } catch (const std::exception &e) {
        s_.op.warn(std::string("An error was encountered calculating your recipients: ") + e.what());
        return false;
    }
}

bool Recipients::ProcessManual() {
    sqlite3 *db = s_.db->handle();
    core::ProgressGuard guard(s_.progress);
    // Rejects are cleared each run, so they list only this run's refused addresses.
    memrejects_.clear();
    if (!emptySendList())
        return false;
    try {
        // OR IGNORE makes a row that breaks a constraint of sendlist be skipped instead of ending
        // the run.
        listdb::Statement add(
            db, "INSERT OR IGNORE INTO sendlist (Item, Name, Salutation, Surname, Company, Sent) "
                "VALUES (?1, ?2, '', '', '', 0)");
        listdb::SendListWrite t(db);
        const int total = static_cast<int>(memCustom_.size());
        int position = 0;
        for (const auto &line : memCustom_) {
            ++position;
            std::string address = core::trim(line), name;
            core::SplitNameAndAddress(address, name);
            s_.progress.showprogress(true, position, total, "Processing address, " + address, true, true);
            if (s_.progress.CancelledInWindow())
                return false; // the transaction rolls back: nothing half-made stays
            // Validity is checked only with ignoreInvalid set, and refused addresses are kept in
            // memrejects_; without it, invalid addresses go into the list.
            if (ignoreInvalid && !core::validemailaddress(address, false, {}).valid) {
                memrejects_.push_back(address);
                continue;
            }
            if (address.empty()) // an empty line is no recipient, whatever the validity box says
                continue;
            // The prepared insert is reset before each bind so one statement serves every line.
            add.reset();
            add.bindAll(address, name).run();
        }
        // Committed only after every line; the count then shown is the rows actually stored, which
        // can be fewer than the lines.
        t.commit();
        ShowRecipientCount(sendListCount(), true);
        return true;
    } catch (const std::exception &e) {
        s_.op.warn(std::string("An error was encountered calculating your recipients: ") + e.what());
        return false;
    }
}

} // namespace orv::outgoing
