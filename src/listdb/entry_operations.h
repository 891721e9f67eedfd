// Every change to one address of the list: adding and removing with the group rules
// (insertentry), bounces (processbounce), changing an address everywhere (ChangeEmailAddress), and
// the lookups the member postings use. Results, log lines and error-list lines are the record of
// what happened to each request.
#pragma once

#include "core/address.h"
#include "listdb/group_rules.h"
#include "listdb/services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Logs;
}

namespace orv::listdb {

class Database;
class Statistics;

// The result texts of a request.
namespace result {
inline const std::string kEntered = "Entered Successfully";
inline const std::string kExists = "Entry already exists!";
inline const std::string kInvalidGroup = "Not Added: Invalid Group!";
inline const std::string kBlocked = "Not Added: E-mail Address is listed in the Blocked Subscribers list!";
inline const std::string kDeleted = "Entry successfully deleted!";
inline const std::string kNotDeleted = "Entry could not be deleted!";
inline const std::string kNotFound = "E-mail address not found!";
inline const std::string kBounceIgnored = "Not processed as entry within bounce frequency ignore range";
inline const std::string kBounceCounted = "Bounce count incremented!";
inline const std::string kBounceNotCounted = "Bounce count could not be incremented!";
} // namespace result

// What a request came to, for callers to act on (the result text is for people and the log).
enum class RequestStatus {
    Done,      // entered, deleted, or the bounce counted
    Unchanged, // the entry exists already, no such address, or a bounce inside the ignore range
    Refused,   // an invalid group or address, or a blocked address
    Failed,    // the database failed: the request is in Errors.txt and the caller reports a failure
};

// One request to add or remove an address, as a web form, a mail, an import line or the operator
// makes it.
struct EntryRequest {
    bool Add = true; // false: remove
    std::string Email{};
    bool CountStats = false;  // counted in the statistics
    bool Acknowledge = false; // acknowledged (when the services send acknowledgements)
    bool IgnoreRules = false; // the exception list is left out of the address check
    std::string DateText{};   // the day the request counts on; empty: today
    std::string Comments{};
    core::TORVAddress Fields{};
    std::string FullName{};
    std::string Group{}; // several separated by commas (one request each); empty: the default group
    // The request came in a message: its group is one a stranger named, so a name too long or with
    // control characters is refused, and an unknown one is asked about only when a person answers
    // (otherwise it goes to the error list, whatever WrongCategory says about asking).
    bool FromMail = false;
};

// What became of one request (a request naming several groups gives one outcome per group).
struct RequestOutcome {
    std::string address; // the final address (display name removed)
    std::string group;   // the final group
    std::string result;  // one of the result texts
    RequestStatus status = RequestStatus::Done;

    bool failed() const { return status == RequestStatus::Failed; }
};

class EntryOperations {
public:
    // The services' settings, database and statistics must be set; without logs nothing is logged.
    explicit EntryOperations(Services services);
    ~EntryOperations();
    EntryOperations(const EntryOperations &) = delete;
    EntryOperations &operator=(const EntryOperations &) = delete;

    GroupRules &groups() { return groups_; }
    Services &services() { return s_; }

    // One request to add or remove an address. Nothing happens for a text without "@".
    std::vector<RequestOutcome> insertentry(const EntryRequest &request);

    // One bounce of the address on the day of DateText (today when empty).
    RequestOutcome processbounce(const std::string &Email, const std::string &DateText);

    // Changes every entry of Old to New (each entry once). Returns whether any entry was changed.
    bool ChangeEmailAddress(const std::string &Old, const std::string &New, bool Interactive,
                            bool CheckExceptions);
    // The "Update E-mail Address" dialog; on OK the change runs (ticking "Ignore All Rules" leaves
    // the exception list out of the address check). False on Cancel.
    bool PromptToModifyAddress(const std::string &Old, const std::string &New, bool ShowIgnoreRules);

    // The Index of the first entry with the address (letter case ignored).
    std::optional<std::int64_t> LocateEmailAddress(const std::string &Email);
    // The group of the first entry with the address; empty when none.
    std::string GetGroupOfUser(const std::string &Email);
    // The sending rights of the sender's entry (in Group when MustBelongToGroup and Group is given).
    bool UserCanSend(const std::string &Email, const std::string &Group);

    // Whether the address is on the blocked list (letter case ignored).
    bool isBlocked(const std::string &address) const;

private:
    RequestOutcome oneRequest(bool Add, std::string Email, bool CountStats, bool Acknowledge,
                              bool IgnoreRules, const std::string &DateText, const std::string &Comments,
                              core::TORVAddress Fields, std::string FullName, std::string Group,
                              bool FromMail);
    // The result text and status of one add or remove.
    struct Result {
        std::string text;
        RequestStatus status;
    };
    // Adds the entry after the address check and the blocked list (either may refuse it).
    Result addEntry(const std::string &address, const std::string &group, bool CountStats, bool Acknowledge,
                    bool IgnoreRules, const std::string &DateText, const std::string &insertDate,
                    const std::string &Comments, const std::string &FullName, const core::TORVAddress &f);
    Result removeEntries(const std::string &address, const std::string &group, bool CountStats,
                         bool Acknowledge, const std::string &DateText);
    void acknowledge(const std::string &address, const std::string &text, bool subscribe);
    std::optional<std::int64_t> findEntry(const std::string &address, const std::string *group);
    // Every entry of the address (in the group when one is given), in Index order, at most `limit`.
    std::vector<std::int64_t> findEntries(const std::string &address, const std::string *group, int limit);
    void deleteEntry(std::int64_t index);

    Services s_;
    GroupRules groups_;
    std::unique_ptr<core::Logs> quietLogs_; // stands in for missing logs
};

} // namespace orv::listdb
