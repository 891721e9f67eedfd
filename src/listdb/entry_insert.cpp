// insertentry: one add or remove request through the group rules, the address check and the
// blocked list, ending in its result, log line, statistics and acknowledgement.
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/statistics.h"

#include "core/dates.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <optional>

namespace orv::listdb {

namespace {
// The request's date and time as stored in InsertDate: DateText when it reads as a date (with an
// optional time), else now.
std::string requestDateTime(const std::string &DateText, const core::Clock &clock) {
    if (auto t = core::parseDateTimeText(core::trim(DateText)))
        return core::dateTimeText(*t);
    return core::getdatetimestring(clock);
}

std::string capitalised(std::string word) {
    if (!word.empty())
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}
} // namespace

EntryOperations::EntryOperations(Services services) : s_(std::move(services)), groups_(*s_.settings, s_.op) {
    // Without logs nothing is logged: a logs object with no folders writes nothing, so every
    // operation may log unconditionally.
    if (!s_.logs) {
        quietLogs_ = std::make_unique<core::Logs>();
        s_.logs = quietLogs_.get();
    }
}

EntryOperations::~EntryOperations() = default;

std::optional<std::int64_t> EntryOperations::findEntry(const std::string &address, const std::string *group) {
    return s_.db->store().findEntry(address, group);
}

std::vector<std::int64_t> EntryOperations::findEntries(const std::string &address, const std::string *group,
                                                       int limit) {
    return s_.db->store().findEntries(address, group, limit);
}

void EntryOperations::deleteEntry(std::int64_t index) {
    s_.db->store().deleteEntry(index);
}

bool EntryOperations::isBlocked(const std::string &address) const {
    const auto &never = s_.settings->Never;
    return std::any_of(never.begin(), never.end(),
                       [&](const std::string &n) { return core::sameText(n, address); });
}

void EntryOperations::acknowledge(const std::string &address, const std::string &text, bool subscribe) {
    if (!s_.SendAcknowledgement)
        return;
    try {
        s_.SendAcknowledgement(address, text, subscribe);
    } catch (const std::exception &e) {
        // The acknowledgement reports its own failures; the request itself is done.
        s_.logs->debug("insertentry", std::string("acknowledgement failed: ") + e.what());
    }
}

std::vector<RequestOutcome> EntryOperations::insertentry(const EntryRequest &r) {
    std::vector<RequestOutcome> out;
    if (r.Email.empty() || r.Email.find('@') == std::string::npos)
        return out;
    if (r.Group.find(',') != std::string::npos) {
        for (const std::string &piece : core::SplitToList(r.Group, ",", false, false)) {
            EntryRequest one = r;
            one.Group = piece;
            auto outcomes = insertentry(one);
            out.insert(out.end(), outcomes.begin(), outcomes.end());
        }
        return out;
    }
    out.push_back(oneRequest(r.Add, r.Email, r.CountStats, r.Acknowledge, r.IgnoreRules, r.DateText,
                             r.Comments, r.Fields, r.FullName, r.Group, r.FromMail));
    return out;
}

RequestOutcome EntryOperations::oneRequest(bool Add, std::string Email, bool CountStats, bool Acknowledge,
                                           bool IgnoreRules, const std::string &DateText,
                                           const std::string &Comments, core::TORVAddress Fields,
                                           std::string FullName, std::string Group, bool FromMail) {
    const core::Settings &set = *s_.settings;
    const std::string insertDate = requestDateTime(DateText, *s_.clock);

    core::SplitNameAndAddress(Email, FullName);
    if (set.GuessSalutation) {
        if (Fields.firstName.empty()) {
            size_t blank = FullName.find(' ');
            Fields.firstName = capitalised(blank == std::string::npos ? FullName : FullName.substr(0, blank));
        }
        if (Fields.surname.empty()) {
            size_t blank = FullName.rfind(' ');
            Fields.surname = capitalised(blank == std::string::npos ? FullName : FullName.substr(blank + 1));
        }
    }
    if (FullName.empty() && (!Fields.firstName.empty() || !Fields.surname.empty()))
        FullName = core::trim(Fields.firstName + " " + Fields.surname);

    Result result{"", RequestStatus::Done};
    if (!Add && (core::sameText(Group, "ALL") || core::sameText(Group, "ME")))
        Group.clear();
    if (core::hasControlChars(Group) || (FromMail && !mailGroupAcceptable(Group))) {
        // Never a group of the list (see AddToGroupList); an over-long name is logged shortened.
        Group = shortenedGroup(Group);
        result = {result::kInvalidGroup, RequestStatus::Refused};
        s_.logs->AddToErrorsList(Add ? core::ErrorKind::Add : core::ErrorKind::Remove, Email, Group);
    } else if (Group.empty()) {
        if (Add)
            Group = set.defaultcategory;
    } else if (!groups_.SupportedGroup(Group)) {
        // A group named by mail is put to a person only: unattended, or with answers given in
        // advance, anyone could otherwise make groups by sending mail.
        const bool ask = set.WrongCategory == 2 && (!FromMail || s_.op.personAnswers());
        if (set.WrongCategory == 1) {
            Group = Add ? set.AlternativeCategory : std::string();
        } else {
            std::string asked = Group;
            if (ask && groups_.CheckGroup(asked, Add ? GroupForAdding : GroupForRemoval)) {
                Group = asked;
            } else {
                result = {result::kInvalidGroup, RequestStatus::Refused};
                s_.logs->AddToErrorsList(Add ? core::ErrorKind::Add : core::ErrorKind::Remove, Email, Group);
            }
        }
    }
    if (result.status != RequestStatus::Refused) {
        // The entry and its statistics are written together: a crash leaves both or neither. Inside
        // an import's batch, the batch's transaction holds them already (a savepoint per request
        // would copy every page it touches once more). A transaction that cannot start (the list
        // stays locked by another program) fails the request: the caller reports it.
        std::unique_ptr<ListTransaction> tx = s_.db->store().beginRequest();
        if (Add)
            result = addEntry(Email, Group, CountStats, Acknowledge, IgnoreRules, DateText, insertDate,
                              Comments, FullName, Fields);
        else
            result = removeEntries(Email, Group, CountStats, Acknowledge, DateText);
        if (tx)
            try {
                tx->commit();
            } catch (const std::exception &e) {
                // Nothing of the request reached the list (the connection to the server was lost).
                if (result.status != RequestStatus::Failed)
                    s_.logs->AddToErrorsList(Add ? core::ErrorKind::Add : core::ErrorKind::Remove, Email,
                                             Group);
                result = {Add ? std::string("Error inserting into database: ") + e.what()
                              : result::kNotDeleted,
                          RequestStatus::Failed};
            }
    }
    s_.logs->AddToLog(std::string(Add ? "ADD" : "REMOVE") + " " + Email + " " + Group + "  (" + Comments +
                      ")  ->  " + result.text);
    if (result.status != RequestStatus::Refused)
        s_.stats->weekly().UpdateWeeklyStatsDisplay();
    return RequestOutcome{Email, Group, result.text, result.status};
}

EntryOperations::Result EntryOperations::addEntry(const std::string &address, const std::string &group,
                                                  bool CountStats, bool Acknowledge, bool IgnoreRules,
                                                  const std::string &DateText, const std::string &insertDate,
                                                  const std::string &Comments, const std::string &FullName,
                                                  const core::TORVAddress &f) {
    const core::Settings &set = *s_.settings;
    const bool groupForm = !group.empty() && set.MultipleCategorySupport;
    try {
        if (auto old = findEntry(address, set.MultipleCategorySupport ? &group : nullptr)) {
            if (set.UpdateFieldsofOldEntry) {
                try {
                    s_.db->store().updateEntryFields(*old, Comments, FullName, f);
                } catch (const std::exception &) {
                    // An existing entry that cannot be updated stays as it was; the request is answered.
                    core::debugCaught("insertentry", s_.logs);
                }
            }
            if (Acknowledge)
                acknowledge(address,
                            groupForm ? "The e-mail address, " + address +
                                            ", is already contained in the Group, " + group + "."
                                      : "The e-mail address, " + address +
                                            ", is already contained in our Mailing list.",
                            true);
            return {result::kExists, RequestStatus::Unchanged};
        }
        if (!IgnoreRules) {
            core::AddressCheck check = core::validemailaddress(address, true, set.Except);
            if (!check.valid) {
                s_.logs->AddToErrorsList(core::ErrorKind::Add, address, group);
                return {"Not Added: Invalid E-mail Address (Error: " + core::GetEmailErrorCode(check.code) +
                            ")!",
                        RequestStatus::Refused};
            }
            if (isBlocked(address)) {
                return {result::kBlocked, RequestStatus::Refused};
            }
        }
        s_.db->store().insertEntry(address, group, Comments, FullName, f, !set.DefaultNoUserSend, insertDate);
    } catch (const std::exception &e) {
        s_.logs->AddToErrorsList(core::ErrorKind::Add, address, group);
        return {std::string("Error inserting into database: ") + e.what(), RequestStatus::Failed};
    }
    s_.stats->weekly().addMovement(1);
    if (CountStats)
        s_.stats->AddStatRecord(StatSubscribe, DateText, group);
    if (Acknowledge)
        acknowledge(address,
                    groupForm
                        ? "The e-mail address, " + address + ", was successfully added to the Group, " +
                              group + "."
                        : "The e-mail address, " + address + ", was successfully added to our Mailing list.",
                    true);
    return {result::kEntered, RequestStatus::Done};
}

} // namespace orv::listdb
